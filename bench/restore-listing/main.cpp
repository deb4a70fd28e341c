// Times the restore view's listing step for one folder of 100,000 rows:
// rows to nodes (states from a restore set of 10,000 paths and the saved
// paths waiting below the folder) and the nodes entered in the tree's map,
// against the same rows with no restore set. Three interleaved runs; the
// best of each is reported with their ratio.

#include "../BestOfRuns.h"

#include "backupset/TreeViewController.h"
#include "restore/RestoreListingRows.h"

#include <QElapsedTimer>
#include <QVariantMap>

#include <cstdio>

namespace {

constexpr int kRows = 100000;
constexpr int kSetPaths = 10000;

QVariantList folderRows()
{
    QVariantList rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        rows.append(QVariantMap{{QStringLiteral("FileName"), QStringLiteral("Mac/Docs/file-%1.txt").arg(i)},
                                {QStringLiteral("FileSize"), QString::number(i * 7)},
                                {QStringLiteral("FileType"), i % 10 ? QStringLiteral("F") : QStringLiteral("D")},
                                {QStringLiteral("FileModificationDate"), QStringLiteral("2024/01/15 10:00:00")},
                                {QStringLiteral("VersionInfo"), QStringLiteral("1")}});
    return rows;
}

qint64 listOnce(const RestoreListingInput &input)
{
    QElapsedTimer clock;
    clock.start();
    TreeViewController tree;
    tree.setRootNodeWithPath(QString());
    const TreeViewNodePtr parent = TreeViewNode::create(QStringLiteral("Mac/Docs"), tree.mRootItem(), 0, true,
                                                        QString(), QString(), QString(), &tree.mMapTable());
    const RestoreListingResult result = restoreListingRowsToNodes(input);
    QList<TreeViewNodePtr> nodes;
    nodes.reserve(result.nodes.size());
    for (const RestoreListingNode &row : result.nodes)
        nodes.append(TreeViewNode::create(row.name, parent, row.state, row.isDir, row.fileSize, row.version, row.date,
                                          &tree.mMapTable()));
    parent->children();
    parent->setChildren(TreeViewController::sortArray(nodes, true, TreeViewController::SortByName).value_or(nodes));
    return clock.nsecsElapsed();
}

} // namespace

int main()
{
    RestoreListingInput plain;
    plain.key = QStringLiteral("Mac/Docs");
    plain.parentFullPath = plain.key;
    plain.rows = folderRows();
    RestoreListingInput withSet = plain;
    for (int i = 0; i < kSetPaths; ++i) {
        // Every tenth row checked, and as many saved paths waiting below.
        const QString path = QStringLiteral("Mac/Docs/file-%1.txt").arg(i * 10);
        withSet.restoreSet.append(path);
        withSet.savedPaths.insert(path);
    }
    withSet.restoreSet.sort();
    const BestOfRuns best = bestOfInterleavedRuns(3, [&] { return listOnce(plain); }, [&] { return listOnce(withSet); });
    std::printf("no restore set:        %8.1f ms\n", best.baseline / 1e6);
    std::printf("10,000-path set:       %8.1f ms\n", best.measured / 1e6);
    std::printf("ratio:                 %8.2f\n", best.ratio());
    return 0;
}
