// Prints the time to load and install a folder of 100,000 entries with a
// saved set of 100,000 paths, against a plain listing with one stat per
// entry measured in the same run; and the longest gap between ticks of a
// 10 ms main-thread timer during the load, against the gap with no load.
// The children go into the real outline (offscreen) with the folder open,
// so the installation's model notices and the view's layout are measured.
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

#include <cstdio>
#include <functional>

namespace {

// The entry count; a smaller one may be given for a profiler run.
int kEntries = 100000;

struct Owner : BackupSetOwner {
    BackupSetOwnerKind ownerKind() const override { return BackupSetOwnerKind::Other; }
};

// The real outline, noting when the tree's children reached it.
struct Outline : BackupSetOutlineView {
    using BackupSetOutlineView::BackupSetOutlineView;
    bool reloaded = false;
    void reloadData() override
    {
        BackupSetOutlineView::reloadData();
        reloaded = true;
    }
};

// Ticks of the timer below so far.
qint64 ticks = 0;

// Runs work while a 10 ms timer ticks; answers the longest gap in ms.
double longestGap(const std::function<void(const std::function<bool()> &)> &work)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.elapsed();
    qint64 longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        longest = std::max(longest, clock.elapsed() - last);
        last = clock.elapsed();
    });
    tick.start(10);
    work([&] {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        return true;
    });
    return static_cast<double>(longest);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc > 1 && QByteArray(argv[1]).toInt() > 0)
        kEntries = QByteArray(argv[1]).toInt();
    QTemporaryDir dir;
    platform::MountRoot::setOverride(dir.path() + QStringLiteral("/Volumes"));
    platform::StartupVolume::setName(QStringLiteral("Disk"));
    // A folder on a volume keeps the same path in the tree.
    const QString folder = dir.path() + QStringLiteral("/Volumes/Vol/big");
    QDir().mkpath(folder);
    for (int i = 0; i < kEntries; ++i)
        QFile(folder + QStringLiteral("/f%1").arg(i)).open(QIODevice::WriteOnly);
    const QString treeFolder = folder;

    QElapsedTimer timer;
    timer.start();
    qint64 plainCount = 0;
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Unsorted)) {
        struct stat info {};
        if (::lstat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &info) == 0)
            ++plainCount;
    }
    const double plainMs = timer.nsecsElapsed() / 1e6;

    Owner owner;
    FileSystemController controller;
    controller.setOwner(&owner);
    Outline outline(&controller);
    controller.setPacingPause([] {});
    controller.RefreshWithinitialize();
    SavedPathSet saved;
    for (int i = 0; i < kEntries; ++i)
        saved.insert(treeFolder + QStringLiteral("/f%1").arg(i));
    controller.mController().setMBackupSet(saved);
    TreeViewController &tree = controller.mController();
    const TreeViewNodePtr volume = TreeViewNode::create(QStringLiteral("Vol"), tree.mRootItem(), 0, true,
                                                        QStringLiteral("-"), QString(), QVariant(), &tree.mMapTable());
    tree.mRootItem()->children();
    tree.mRootItem()->appendChild(volume);
    const TreeViewNodePtr node = TreeViewNode::create(QStringLiteral("big"), volume, 0, true, QStringLiteral("-"),
                                                      QString(), QVariant(), &tree.mMapTable());
    volume->children();
    volume->appendChild(node);
    node->children();
    node->appendChild(tree.mDummyNode());
    // Shown and open down to the folder, its "Loading..." row in view.
    outline.resize(800, 600);
    outline.show();
    outline.reloadData();
    outline.expandItem(volume);
    outline.expandItem(node);
    QCoreApplication::processEvents();
    outline.reloaded = false;

    const double idleGap = longestGap([](const std::function<bool()> &spin) {
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 500)
            spin();
    });
    double loadMs = 0;
    const double loadGap = longestGap([&](const std::function<bool()> &spin) {
        QElapsedTimer load;
        load.start();
        controller.fetchchildrenForItem(node);
        while (!outline.reloaded || outline.treeModel()->rowCount(outline.treeModel()->indexForNode(node)) < kEntries)
            spin();
        // The tick after the installation closes the gap it caused.
        const qint64 ticksSoFar = ticks;
        while (ticks == ticksSoFar)
            spin();
        loadMs = load.nsecsElapsed() / 1e6;
    });

    const QByteArray what = QStringLiteral("load and install %1 entries").arg(kEntries).toUtf8();
    std::printf("%-44s %10.2f ms  baseline %10.2f ms  ratio %6.2f\n", what.constData(), loadMs,
                plainMs, plainMs > 0 ? loadMs / plainMs : 0.0);
    std::printf("%-44s %10.2f ms  baseline %10.2f ms\n", "longest 10 ms timer gap", loadGap, idleGap);
    std::printf("children %lld, rows %d, listed plainly %lld\n", static_cast<long long>(node->numberOfChildren()),
                outline.treeModel()->rowCount(outline.treeModel()->indexForNode(node)),
                static_cast<long long>(plainCount));
    return 0;
}
