// Loads and installs a large folder, with a saved set naming every entry,
// against a plain listing with one lstat per entry measured in the same run.
// The two sides alternate five times; the best of each is compared. A 1 ms
// main-thread timer records the longest time the event loop did not turn
// while the folder loads and its rows go into the real outline (offscreen,
// the folder open), layout included. The outline shows the first rows of a
// large folder and fetches the next as it is scrolled: the load ends with
// those first rows laid out, and a second phase scrolls to the end, a
// screen past the last row shown at a time, timing its own longest gap.
//
//   bench-backupset-loading              100,000 and 300,000 entries
//   bench-backupset-loading 20000 ...    the counts given
#include "../MainThreadGaps.h"

#include "backupset/BackupSetOutlineView.h"
#include "backupset/BackupSetTreeModel.h"
#include "backupset/FileSystemController.h"
#include "platform/MountRoot.h"
#include "platform/StartupVolume.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int kRounds = 5;

struct Owner : BackupSetOwner {
    BackupSetOwnerKind ownerKind() const override { return BackupSetOwnerKind::Other; }
};

// The real outline; the layout it would do on its next turn can be forced.
struct Outline : BackupSetOutlineView {
    using BackupSetOutlineView::BackupSetOutlineView;
    void layOutNow() { executeDelayedItemsLayout(); }
};

double plainListing(const QString &folder, qint64 *count)
{
    QElapsedTimer timer;
    timer.start();
    *count = 0;
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        struct stat info {};
        if (::lstat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &info) == 0)
            ++*count;
    }
    return timer.nsecsElapsed() / 1e6;
}

struct LoadResult {
    double ms = 0;
    double gapMs = 0;
    qint64 children = 0;
    int rows = 0;
    double scrollMs = 0;
    double scrollGapMs = 0;
    int scrolledRows = 0;
};

// A fresh tree open down to the folder, its "Loading..." row in view; then
// the folder's load, until all its rows are laid out in the outline.
LoadResult loadIntoOutline(const QString &folder, int entries)
{
    Owner owner;
    FileSystemController controller;
    controller.setOwner(&owner);
    auto outline = std::make_unique<Outline>(&controller);
    controller.setPacingPause([] {});
    controller.RefreshWithinitialize();
    SavedPathSet saved;
    for (int i = 0; i < entries; ++i)
        saved.insert(folder + QStringLiteral("/f%1").arg(i));
    controller.mController().setMBackupSet(saved);
    TreeViewController &tree = controller.mController();
    const QString volumePath = treeParentPath(folder);
    const TreeViewNodePtr volume = TreeViewNode::create(volumePath, tree.mRootItem(), 0, true, QStringLiteral("-"),
                                                        QString(), QVariant(), &tree.mMapTable());
    tree.mRootItem()->children();
    tree.mRootItem()->appendChild(volume);
    const TreeViewNodePtr node = TreeViewNode::create(folder, volume, 0, true, QStringLiteral("-"), QString(),
                                                      QVariant(), &tree.mMapTable());
    volume->children();
    volume->appendChild(node);
    node->children();
    node->appendChild(tree.mDummyNode());
    outline->resize(800, 600);
    outline->show();
    outline->reloadData();
    outline->expandItem(volume);
    outline->expandItem(node);
    QCoreApplication::processEvents();

    LoadResult result;
    MainThreadGaps gaps;
    QElapsedTimer load;
    load.start();
    controller.fetchchildrenForItem(node);
    BackupSetTreeModel *model = outline->treeModel();
    const auto rows = [&] { return model->rowCount(model->indexForNode(node)); };
    const int firstRows = std::min(entries, model->autoRows());
    while (rows() < firstRows || node->numberOfChildren() < entries || controller.isThreadRunning() > 0
           || model->hasPendingRows())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    outline->layOutNow();
    result.ms = load.nsecsElapsed() / 1e6;
    result.gapMs = gaps.finish();
    result.children = node->numberOfChildren();
    result.rows = rows();

    MainThreadGaps scrollGaps;
    QElapsedTimer scroll;
    scroll.start();
    while (model->hasRowsToFetch(model->indexForNode(node))) {
        const int before = rows();
        outline->scrollTo(model->index(before - 1, 0, model->indexForNode(node)));
        while (rows() == before)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // The user's next scroll comes in a later turn, after this layout.
        scrollGaps.waitForTick();
    }
    outline->layOutNow();
    result.scrollMs = scroll.nsecsElapsed() / 1e6;
    result.scrollGapMs = scrollGaps.finish();
    result.scrolledRows = rows();
    outline.reset();
    return result;
}

void runCount(const QString &root, int entries)
{
    const QString folder = root + QStringLiteral("/Volumes/Vol%1/big").arg(entries);
    QDir().mkpath(folder);
    for (int i = 0; i < entries; ++i)
        QFile(folder + QStringLiteral("/f%1").arg(i)).open(QIODevice::WriteOnly);

    std::vector<double> plain;
    std::vector<LoadResult> loads;
    qint64 plainCount = 0;
    for (int round = 0; round < kRounds; ++round) {
        plain.push_back(plainListing(folder, &plainCount));
        loads.push_back(loadIntoOutline(folder, entries));
    }
    const double bestPlain = *std::min_element(plain.cbegin(), plain.cend());
    const auto bestLoad = std::min_element(loads.cbegin(), loads.cend(),
                                           [](const LoadResult &a, const LoadResult &b) { return a.ms < b.ms; });
    std::vector<double> gapList;
    for (const LoadResult &load : loads)
        gapList.push_back(load.gapMs);
    std::sort(gapList.begin(), gapList.end());

    std::printf("%d entries, best of %d alternating runs\n", entries, kRounds);
    std::printf("  load and install  %10.2f ms  plain listing %10.2f ms  ratio %6.2f\n", bestLoad->ms, bestPlain,
                bestPlain > 0 ? bestLoad->ms / bestPlain : 0.0);
    std::printf("  longest main-thread gap   best %8.2f ms  median %8.2f ms  worst %8.2f ms\n", gapList.front(),
                gapList.at(gapList.size() / 2), gapList.back());
    std::printf("  runs (load ms / gap ms / plain ms):");
    for (int round = 0; round < kRounds; ++round)
        std::printf(" %.0f/%.0f/%.0f", loads.at(round).ms, loads.at(round).gapMs, plain.at(round));
    std::printf("\n  children %lld, rows after the load %d, listed plainly %lld\n",
                static_cast<long long>(bestLoad->children), bestLoad->rows, static_cast<long long>(plainCount));
    std::vector<double> scrollGapList;
    for (const LoadResult &load : loads)
        scrollGapList.push_back(load.scrollGapMs);
    std::sort(scrollGapList.begin(), scrollGapList.end());
    std::printf("  scrolled to the end: rows %d, %.0f ms; longest gap best %.2f ms  median %.2f ms  worst %.2f ms\n",
                bestLoad->scrolledRows, bestLoad->scrollMs, scrollGapList.front(),
                scrollGapList.at(scrollGapList.size() / 2), scrollGapList.back());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<int> counts;
    for (int i = 1; i < argc; ++i) {
        if (const int count = QByteArray(argv[i]).toInt(); count > 0)
            counts.push_back(count);
    }
    if (counts.empty())
        counts = {100000, 300000};
    QTemporaryDir dir;
    platform::MountRoot::setOverride(dir.path() + QStringLiteral("/Volumes"));
    platform::StartupVolume::setName(QStringLiteral("Disk"));
    for (const int entries : counts)
        runCount(dir.path(), entries);
    return 0;
}
