// Prints the time to load and install a folder of 100,000 entries with a
// saved set of 100,000 paths, against a plain listing with one stat per
// entry measured in the same run; and the longest gap between ticks of a
// 10 ms main-thread timer during the load, against the gap with no load.
#include "backupset/FileSystemController.h"
#include "platform/MountRoot.h"
#include "platform/StartupVolume.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/stat.h>

#include <cstdio>
#include <functional>

namespace {

constexpr int kEntries = 100000;

struct Owner : BackupSetOwner {
    BackupSetOwnerKind ownerKind() const override { return BackupSetOwnerKind::Other; }
};

struct Outline : TreeOutline {
    bool reloaded = false;
    void reloadData() override { reloaded = true; }
    void resetData() override {}
    void expandItem(const TreeViewNodePtr &) override {}
    bool isItemExpanded(const TreeViewNodePtr &) const override { return false; }
};

// Runs work while a 10 ms timer ticks; answers the longest gap in ms.
double longestGap(const std::function<void(const std::function<bool()> &)> &work)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.elapsed();
    qint64 longest = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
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
    QCoreApplication app(argc, argv);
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
    Outline outline;
    FileSystemController controller;
    controller.setOwner(&owner);
    controller.setOutline(&outline);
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
        while (!outline.reloaded)
            spin();
        loadMs = load.nsecsElapsed() / 1e6;
    });

    std::printf("%-44s %10.2f ms  baseline %10.2f ms  ratio %6.2f\n", "load and install 100,000 entries", loadMs,
                plainMs, plainMs > 0 ? loadMs / plainMs : 0.0);
    std::printf("%-44s %10.2f ms  baseline %10.2f ms\n", "longest 10 ms timer gap", loadGap, idleGap);
    std::printf("children %lld, listed plainly %lld\n", static_cast<long long>(node->numberOfChildren()),
                static_cast<long long>(plainCount));
    return 0;
}
