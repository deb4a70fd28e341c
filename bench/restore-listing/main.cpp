// Times the restore view's listing step for one folder of 100,000 rows from
// the transfer utility's output: the listing controller's parse of the
// output, its rows to nodes (states from a restore set of 10,000 paths and
// the saved paths waiting below the folder), and the nodes entered in the
// tree's map and in its order. The baseline is the utility output parser
// reading the same output into rows of strings, no more. Both start from the
// output as the finished run holds it. Five interleaved runs (the first of
// each starts on fresh memory); the best of each is reported with their
// ratio.

#include "../BestOfRuns.h"
#include "../UtilityOutputRows.h"

#include "backupset/TreeViewController.h"
#include "restore/RestoreListingRows.h"
#include "storage/operations/ZarnListingController.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

constexpr int kRows = 100000;
constexpr int kSetPaths = 10000;
const QString kFolder = QStringLiteral("Mac/Docs");

// The utility's listing of the folder: names relative to it, one in ten a
// folder.
QString utilityOutput()
{
    QByteArray text;
    text.reserve(qsizetype(kRows) * 160);
    for (int i = 0; i < kRows; ++i) {
        text += "<item restype=\"";
        text += i % 10 ? "F" : "D";
        text += "\" fname=\"file-" + QByteArray::number(i) + ".txt\" size=\"" + QByteArray::number(i * 7)
                + "\" file_ver=\"1\" mod_time=\"2024/01/15 10:00:00\" thumb=\"0\" in_trash=\"0\" ref_id=\""
                + QByteArray::number(i + 1) + "\" />\n";
    }
    return QString::fromUtf8(text);
}

// The utility output parser alone: each line into a row of strings.
qint64 parseOnly(const QString &output)
{
    QElapsedTimer clock;
    clock.start();
    QList<UtilityRow> rows;
    parseUtilityOutput(output, &rows);
    const qint64 elapsed = clock.nsecsElapsed();
    if (rows.size() != kRows)
        std::fprintf(stderr, "the parser read %lld rows\n", static_cast<long long>(rows.size()));
    return elapsed;
}

// The restore view's step for the finished listing of the folder.
qint64 listOnce(const QString &output, RestoreListingInput input)
{
    TreeViewController tree;
    tree.setRootNodeWithPath(QString());
    // The folder's node below its parent's, as the view holds it: its full
    // path is the listed folder's.
    const TreeViewNodePtr mac = TreeViewNode::create(QStringLiteral("Mac"), tree.mRootItem(), 0, true, QString(),
                                                     QString(), QString(), &tree.mMapTable());
    const TreeViewNodePtr parent =
        TreeViewNode::create(kFolder, mac, 0, true, QString(), QString(), QString(), &tree.mMapTable());
    input.parent = parent;
    input.parentFullPath = parent->fullPath();
    QElapsedTimer clock;
    clock.start();
    ZarnListingController listing;
    listing.setPathRoot(kFolder);
    listing.parseListingOutput(output, QString());
    // The rows as the view takes them from the controller.
    input.rows = listing.mapRows();
    input.utilityRows = &listing.utilityRows();
    input.utilityRowsFolder = listing.utilityRowsFolder();
    RestoreListingResult result = restoreListingRowsToNodes(input);
    ListingRows::enterNodes(result.nodes, result.keys, &tree.mMapTable());
    const qsizetype listed = result.nodes.size();
    ListingRows::setChildrenInOrder(parent, std::move(result.nodes),
                                    ListingRows::ChildOrder{TreeViewController::SortByName, true});
    const qint64 elapsed = clock.nsecsElapsed();
    if (listed != kRows || parent->childList().size() != kRows)
        std::fprintf(stderr, "the tree took %lld nodes\n", static_cast<long long>(parent->childList().size()));
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString output = utilityOutput();
    RestoreListingInput withSet;
    withSet.key = kFolder;
    for (int i = 0; i < kSetPaths; ++i) {
        // Every tenth row checked, and as many saved paths waiting below.
        const QString path = QStringLiteral("Mac/Docs/file-%1.txt").arg(i * 10);
        withSet.restoreSet.append(path);
        withSet.savedPaths.insert(path);
    }
    withSet.restoreSet.sort();
    const BestOfRuns best =
        bestOfInterleavedRuns(5, [&] { return parseOnly(output); }, [&] { return listOnce(output, withSet); });
    std::printf("utility parser, 100,000 lines:      %8.1f ms\n", best.baseline / 1e6);
    std::printf("listing step, 10,000-path set:      %8.1f ms\n", best.measured / 1e6);
    std::printf("ratio:                              %8.2f\n", best.ratio());
    return 0;
}
