// Times the deduplicated trash's listing step for one folder of 20,000 rows:
// the rows merged with a trash restore set of 20,000 paths (half of them
// rows of the folder, half below its subfolders, all of them also waiting
// as saved paths) and the nodes entered in the tree, against the same rows
// and nodes with no set. Three interleaved runs; the best of each is
// reported with their ratio.

#include "../BestOfRuns.h"

#include "backupset/TreeViewController.h"
#include "restore/TrashListingMerge.h"

#include <QElapsedTimer>
#include <QVariantMap>

#include <cstdio>

namespace {

constexpr int kRows = 20000;
constexpr int kSetPaths = 20000;
const QString kFolder = QStringLiteral("Docs");

QVariantList folderRows()
{
    QVariantList rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const bool folder = i % 10 == 0;
        rows.append(QVariantMap{{QStringLiteral("FileName"), QStringLiteral("Docs/item-%1").arg(i)},
                                {QStringLiteral("FileSize"), QString::number(i * 7)},
                                {QStringLiteral("FileType"), folder ? QStringLiteral("D") : QStringLiteral("F")},
                                {QStringLiteral("FileModificationDate"), QStringLiteral("2024/01/15 10:00:00")},
                                {QStringLiteral("VersionInfo"), QStringLiteral("1")}});
    }
    return rows;
}

qint64 listOnce(const TrashListingInput &input)
{
    QElapsedTimer clock;
    clock.start();
    TreeViewController tree;
    tree.setRootNodeWithPath(QString());
    tree.setMBackupSet(input.savedPaths);
    const TreeViewNodePtr parent =
        TreeViewNode::create(kFolder, tree.mRootItem(), 0, true, QString(), QString(), QString(), &tree.mMapTable());
    const TrashListingResult result = mergeTrashListing(input);
    tree.takeSavedPaths(result.checkedPaths);
    QList<TreeViewNodePtr> nodes;
    nodes.reserve(result.nodes.size());
    for (const TrashListingNode &row : result.nodes)
        nodes.append(TreeViewNode::create(row.name, parent, row.state, row.isDir, row.fileSize, row.version, row.date,
                                          &tree.mMapTable()));
    tree.takeSavedPaths(result.vanishedPaths);
    parent->children();
    parent->setChildren(TreeViewController::sortArray(nodes, true, TreeViewController::SortByName).value_or(nodes));
    return clock.nsecsElapsed();
}

} // namespace

int main()
{
    TrashListingInput plain;
    plain.key = kFolder;
    plain.rows = folderRows();
    TrashListingInput withSet = plain;
    for (int i = 0; i < kSetPaths / 2; ++i) {
        // Every second row checked, and as many paths below the subfolders.
        const QString row = QStringLiteral("Docs/item-%1").arg(i * 2);
        const QString below = QStringLiteral("Docs/item-%1/deep/file-%2").arg((i % (kRows / 10)) * 10).arg(i);
        withSet.restoreSet << row << below;
        withSet.savedPaths.insert(row);
        withSet.savedPaths.insert(below);
    }
    const BestOfRuns best = bestOfInterleavedRuns(3, [&] { return listOnce(plain); }, [&] { return listOnce(withSet); });
    std::printf("no restore set:        %8.1f ms\n", best.baseline / 1e6);
    std::printf("20,000-path set:       %8.1f ms\n", best.measured / 1e6);
    std::printf("ratio:                 %8.2f\n", best.ratio());
    return 0;
}
