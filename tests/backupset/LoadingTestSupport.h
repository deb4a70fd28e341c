/*
 * Lets a test open folders in a backup set tree with no real outline and watch when their loading
 * ends. The fixture joins a FileSystemController to a recording outline and owner, builds its root
 * under a private test folder and initializes it before each test. A test then opens a folder with
 * startLoad, or with loadFolder, which also runs the event loop until the outline's reload count
 * rises. Gate parks another thread at a known point in the meantime.
 */
#pragma once

#include "EventLoopWait.h"
#include "TestEnvironment.h"

#include "backupset/FileSystemController.h"
#include "foundation/config/OVSupportFileManager.h"
#include "platform/MountRoot.h"
#include "platform/StartupVolume.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

// An outline that records what its controller asked of it.
struct RecordingOutline : TreeOutline {
    int reloads = 0;
    int resets = 0;
    QStringList expanded;
    void reloadData() override { ++reloads; }
    void resetData() override { ++resets; }
    void expandItem(const TreeViewNodePtr &node) override { expanded << node->fullPath(); }
    bool isItemExpanded(const TreeViewNodePtr &) const override { return false; }
};

struct LoadingOwner : BackupSetOwner {
    BackupSetOwnerKind kind = BackupSetOwnerKind::OnlineBackupView;
    BackupSetOwnerKind ownerKind() const override { return kind; }
};

// Holds a load thread until the test lets it go.
class Gate {
public:
    // Sets mHeld under the lock before waiting, so once held() returns true the thread has arrived
    // here. Nothing sets mReleased back, so a gate that was released early lets later calls pass
    // straight through.
    void hold()
    {
        std::unique_lock<std::mutex> locker(mMutex);
        mHeld = true;
        mChanged.wait(locker, [this] { return mReleased; });
    }
    bool held()
    {
        std::lock_guard<std::mutex> locker(mMutex);
        return mHeld;
    }
    void release()
    {
        std::lock_guard<std::mutex> locker(mMutex);
        mReleased = true;
        mChanged.notify_all();
    }
    ~Gate() { release(); }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    bool mHeld = false;
    bool mReleased = false;
};

class LoadingFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The disk name is static state that goes into tree paths, so it is fixed before the
        // controller is initialized and cleared again in TearDown.
        platform::StartupVolume::setName(QStringLiteral("Disk"));
        QDir().mkpath(env.mountRoot());
        controller.setOwner(&owner);
        // The root's listing refused with the error the test names.
        controller.setListingRefusal([this](const QString &folder) {
            // refuseListing is read at each call, so a test can name the error after SetUp has
            // run.
            return folder == platform::MountRoot::path() ? refuseListing : QString();
        });
        controller.setOutline(&outline);
        controller.setRetryDelayMs(0);
        controller.RefreshWithinitialize();
        // Drops resets counted during initialization, so a test sees only its own.
        outline.resets = 0;
    }
    void TearDown() override { platform::StartupVolume::setName(QString()); }

    QString root() const { return env.root() + QStringLiteral("/t"); }
    QString makeFolder(const QString &relative) const
    {
        QDir().mkpath(root() + QLatin1Char('/') + relative);
        return root() + QLatin1Char('/') + relative;
    }
    void makeFile(const QString &relative) const
    {
        QFile f(root() + QLatin1Char('/') + relative);
        f.open(QIODevice::WriteOnly);
    }
    static QString treePath(const QString &real) { return platform::StartupVolume::treePath(real); }
    static QString file(int number) { return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number); }

    // A chain of nodes from the root down to a folder, each holding only the
    // next; the folder opened as the outline opens it.
    TreeViewNodePtr startLoad(const QString &treeFolder, qint64 state)
    {
        TreeViewController &tree = controller.mController();
        const QString rootPath = tree.mRootItem()->fullPath();
        TreeViewNodePtr parent = tree.mRootItem();
        QString path = rootPath;
        // treeFolder must begin with the root's path. With root /r and folder /r/a/b the rest is
        // /a/b, and the loop makes nodes for /r/a and /r/a/b.
        for (const QString &part : treeFolder.mid(rootPath.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            path += QLatin1Char('/') + part;
            TreeViewNodePtr node = TreeViewNode::create(path, parent, state, true, QStringLiteral("-"), QString(),
                                                        QVariant(), &tree.mMapTable());
            parent->children();
            parent->setChildren({node});
            parent = node;
        }
        parent->children();
        parent->setChildren({tree.mDummyNode()});
        controller.fetchchildrenForItem(parent);
        return parent;
    }
    TreeViewNodePtr loadFolder(const QString &treeFolder, qint64 state)
    {
        // Counted before the load starts, so a reload that comes during startLoad also ends the
        // wait.
        const int before = outline.reloads;
        const TreeViewNodePtr folder = startLoad(treeFolder, state);
        EXPECT_TRUE(waitForCondition([&] { return outline.reloads > before; }));
        return folder;
    }

    // Members are destroyed in reverse order, so the controller goes before the outline and owner
    // it points to.
    TestEnvironment env;
    LoadingOwner owner;
    RecordingOutline outline;
    FileSystemController controller;
    QString refuseListing;
};
