// Prints the time of each model operation and of a plain pass over the same
// data measured in the same run, and their ratio.
#include "backupset/FileSystemController.h"
#include "foundation/config/OVSupportFileManager.h"
#include "platform/MountRoot.h"
#include "platform/PropertyList.h"
#include "platform/StartupVolume.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// Times checkbox toggles, the masked-set query and the save and load of a large path set, each
// beside a plain pass over like data. Each of main's three blocks builds its own data: a tree of
// 200 folders, one wide folder, then a controller holding 100,000 paths. In the tree blocks
// addChild makes the nodes; millis times both sides and report prints them as a pair. Order
// matters in the last block: the load follows a save, and the plain reads follow the plain writes.
struct Owner : BackupSetOwner {
    BackupSetOwnerKind ownerKind() const override { return BackupSetOwnerKind::OnlineBackupView; }
};

// Keeps the fastest round, since other load on the machine can only add time. The work runs once
// per round on the same data, so it has to leave that data as the next round expects it. With
// rounds below 1 nothing runs and 1e300 comes back.
double millis(const std::function<void()> &work, int rounds = 3)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

// The ratio is model time over baseline time: 30 ms against 10 ms prints 3.00. A baseline of zero
// prints 0.00 instead of dividing by it.
void report(const char *what, double model, double baseline)
{
    std::printf("%-44s %10.2f ms  baseline %10.2f ms  ratio %6.2f\n", what, model, baseline,
                baseline > 0 ? model / baseline : 0.0);
}

// The floor for a toggle: one state written per node, depth first, with none of the model's own
// toggle logic.
void plainWalk(const TreeViewNodePtr &node, qint64 state)
{
    node->setMCheckState(state);
    if (node->isAFile())
        return;
    for (const TreeViewNodePtr &child : node->childList())
        plainWalk(child, state);
}

// Builds the node in memory under the parent's path; no file is created for it here. The parent
// must already have its full path, so trees are built from the top down.
TreeViewNodePtr addChild(TreeViewController &tree, const TreeViewNodePtr &parent, const QString &name, bool isDir)
{
    TreeViewNodePtr node = TreeViewNode::create(parent->fullPath() + QLatin1Char('/') + name, parent, 0, isDir,
                                                QStringLiteral("-"), QString(), QVariant(), &tree.mMapTable());
    parent->children();
    parent->appendChild(node);
    return node;
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir dir;
    // Set before the application and the controller exist, so that paths derived from the home
    // folder fall inside the temporary one, which is removed when dir goes out of scope.
    qputenv("HOME", QFile::encodeName(dir.path()));
    QCoreApplication app(argc, argv);
    // Must precede the blocks below, which take their root node's path from MountRoot::path().
    platform::MountRoot::setOverride(dir.path() + QStringLiteral("/Volumes"));
    platform::StartupVolume::setName(QStringLiteral("Disk"));

    {
        TreeViewController tree;
        tree.setRootNodeWithPath(platform::MountRoot::path());
        tree.setDummyNodeWithMessage(QStringLiteral("Loading..."));
        const TreeViewNodePtr disk = addChild(tree, tree.mRootItem(), QStringLiteral("Disk"), true);
        const TreeViewNodePtr top = addChild(tree, disk, QStringLiteral("top"), true);
        // 200 folders with 999 files each make 200 * 1,000 = 200,000 nodes below top.
        for (int f = 0; f < 200; ++f) {
            const TreeViewNodePtr folder = addChild(tree, top, QStringLiteral("folder%1").arg(f), true);
            for (int i = 0; i < 999; ++i)
                addChild(tree, folder, QStringLiteral("file%1").arg(i), false);
        }
        // Toggles in pairs, on then off, so that each round starts from the same state; the walk
        // below likewise writes 1, then 0.
        const double toggle = millis([&] {
            tree.toggleCheckboxStateforNode(top);
            tree.toggleCheckboxStateforNode(top);
        });
        const double walk = millis([&] {
            plainWalk(top, 1);
            plainWalk(top, 0);
        });
        report("toggle top of 200,000 nodes on and off", toggle, walk);

        // A single toggle this time, so that the query has a checked subtree to report.
        tree.toggleCheckboxStateforNode(top);
        const double masked = millis([&] { (void)tree.getMaskedBackupSet(); });
        // Counts the checked nodes whose parent is not checked. The snapshot is taken inside the
        // timed work, so its cost belongs to the baseline.
        const double pass = millis([&] {
            qint64 checked = 0;
            const auto nodes = tree.mMapTable().snapshot();
            for (auto it = nodes.cbegin(); it != nodes.cend(); ++it)
                checked += it.value()->checkState() == 1 && it.value()->parentState() != 1 ? 1 : 0;
            // The count starts at 0 and only grows, so this prints nothing; it just gives the
            // loop's result a use.
            if (checked < 0)
                std::printf("-");
        });
        report("getMaskedBackupSet over 200,000 nodes", masked, pass);
    }
    {
        TreeViewController tree;
        tree.setRootNodeWithPath(platform::MountRoot::path());
        const TreeViewNodePtr disk = addChild(tree, tree.mRootItem(), QStringLiteral("Disk"), true);
        const TreeViewNodePtr folder = addChild(tree, disk, QStringLiteral("wide"), true);
        // Ends up as the last of the 100,000 files, the one that is toggled.
        TreeViewNodePtr leaf;
        for (int i = 0; i < 100000; ++i)
            leaf = addChild(tree, folder, QStringLiteral("file%1").arg(i), false);
        const double toggle = millis([&] {
            tree.toggleCheckboxStateforNode(leaf);
            tree.toggleCheckboxStateforNode(leaf);
        });
        // The baseline writes the folder and all its files twice, so a ratio below 1 means that
        // toggling one leaf costs less than passing over its siblings.
        const double walk = millis([&] {
            plainWalk(folder, 1);
            plainWalk(folder, 0);
        });
        report("toggle one leaf among 100,000 siblings", toggle, walk);
    }
    {
        Owner owner;
        FileSystemController controller;
        controller.setOwner(&owner);
        controller.setRetryDelayMs(0);
        const QString setFile = controller.pathForDataFile();
        QDir().mkpath(QFileInfo(setFile).path());
        SavedPathSet saved;
        QStringList real;
        for (int i = 0; i < 100000; ++i) {
            real << QStringLiteral("/bench/set/path%1").arg(i);
            // The set holds paths prefixed with the startup volume's path, while real keeps them
            // bare for the plain lists below.
            saved.insert(platform::StartupVolume::path() + real.last());
        }
        controller.mController().setMBackupSet(saved);
        const double save = millis([&] { controller.saveDataToDisk(); });
        // One round only, and after the save, whose files it reads.
        const double load = millis([&] { controller.loadDataFromDisk(); }, 1);

        auto *files = OVSupportFileManager::ovFileManager();
        const QString plain = dir.path() + QStringLiteral("/plain");
        QDir().mkpath(plain);
        QVariantList list;
        QVariantMap sizes;
        QVariantMap entries;
        QVariantMap order;
        for (int i = 0; i < real.size(); ++i) {
            list << real.at(i);
            sizes.insert(real.at(i), QStringLiteral("--"));
            entries.insert(real.at(i), QVariantMap());
            // Keys are positions as text: "7" maps to /bench/set/path7.
            order.insert(QString::number(i), real.at(i));
        }
        (void)files;
        const double plainWrite = millis([&] {
            platform::PropertyList::write(plain + QStringLiteral("/20"), list);
            platform::PropertyList::write(plain + QStringLiteral("/80"), sizes);
            platform::PropertyList::write(plain + QStringLiteral("/127"), sizes);
            platform::PropertyList::write(plain + QStringLiteral("/81"), QVariantMap());
            platform::PropertyList::write(plain + QStringLiteral("/82"), entries);
            platform::PropertyList::write(plain + QStringLiteral("/83"), order);
        });
        // A save reads the lists it keeps values from.
        const double plainSaveRead = millis([&] {
            // Reads what plainWrite left on disk, so it has to run after it.
            for (const char *name : {"/81", "/80", "/127", "/82"})
                (void)platform::PropertyList::read(plain + QLatin1String(name));
        });
        // One round, to match the single round of the load it is compared with.
        const double plainLoadRead = millis([&] {
            (void)platform::PropertyList::readArray(plain + QStringLiteral("/20"));
            (void)platform::PropertyList::readArray(plain + QStringLiteral("/21"));
        }, 1);
        report("saveDataToDisk of 100,000 paths", save, plainSaveRead + plainWrite);
        // A load saves every file again from the tree.
        report("loadDataFromDisk of 100,000 paths (with its save)", load,
               plainLoadRead + plainSaveRead + plainWrite);
    }
    return 0;
}
