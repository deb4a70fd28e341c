#include "EventLoopWait.h"
#include "LoadingTestSupport.h"

#include "backupset/BackupSetOutlineView.h"
#include "backupset/BackupSetTreeModel.h"
#include "foundation/config/HCUtilityAccount.h"
#include "platform/PropertyList.h"
#include "shell/OVMainController.h"

#include "../foundation_widgets/ScreenshotFolder.h"

#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

struct RunningBackupOwner : LoadingOwner {
    bool running = false;
    QList<bool> enumNow;
    void setEnumNow(bool enumerate) override { enumNow << enumerate; }
    bool mBackupRunning() const override { return running; }
};

struct AnsweringMainController : OVMainController {
    QStringList questions;
    qint64 answer = 0;
    qint64 askUser(const QString &message, const QStringList &) override
    {
        questions << message;
        return answer;
    }
};

class BackupSetOutline : public LoadingFixture {
protected:
    void SetUp() override
    {
        LoadingFixture::SetUp();
        HCUtility::setUserTypeWithDedupState(false);
        controller.setOwner(&runningOwner);
        controller.setMainController(&mainController);
        QDir().mkpath(env.mountRoot() + QStringLiteral("/Vol/a/inner"));
        QDir().mkpath(env.mountRoot() + QStringLiteral("/Vol/b"));
        QFile(env.mountRoot() + QStringLiteral("/Vol/c.txt")).open(QIODevice::WriteOnly);
        view = std::make_unique<BackupSetOutlineView>(&controller);
        view->resize(640, 360);
        view->show();
    }
    void TearDown() override
    {
        view.reset();
        HCUtility::setUserTypeWithDedupState(false);
        LoadingFixture::TearDown();
    }

    BackupSetTreeModel &model() { return *view->treeModel(); }
    QString name(const QModelIndex &index)
    {
        return model().data(model().index(index.row(), BackupSetTreeModel::NameColumn, index.parent())).toString();
    }
    QStringList rowNames(const QModelIndex &parent)
    {
        QStringList names;
        for (int row = 0; row < model().rowCount(parent); ++row)
            names << name(model().index(row, 0, parent));
        return names;
    }
    QModelIndex rowNamed(const QModelIndex &parent, const QString &wanted)
    {
        for (int row = 0; row < model().rowCount(parent); ++row) {
            const QModelIndex index = model().index(row, 0, parent);
            if (name(index) == wanted)
                return index;
        }
        return QModelIndex();
    }
    // Opens a row as a click on its triangle does and waits for its rows.
    QModelIndex open(const QModelIndex &parent, const QString &wanted)
    {
        const QPersistentModelIndex index = rowNamed(parent, wanted);
        EXPECT_TRUE(index.isValid()) << wanted.toStdString();
        view->expand(index);
        EXPECT_TRUE(waitForCondition([&] {
            return controller.isThreadRunning() == 0 && model().rowCount(index) > 0
                   && name(model().index(0, 0, index)) != QStringLiteral("Loading...");
        }));
        return index;
    }
    void loadTopLevel()
    {
        EXPECT_TRUE(waitForCondition([&] { return rowNames(QModelIndex()).contains(QStringLiteral("Vol")); }));
    }

    RunningBackupOwner runningOwner;
    AnsweringMainController mainController;
    std::unique_ptr<BackupSetOutlineView> view;
};

TEST_F(BackupSetOutline, TheTopLevelShowsLoadingUntilTheRootIsListed)
{
    controller.setLoadHook([](const QString &) {});
    EXPECT_EQ(rowNames(QModelIndex()), QStringList({QStringLiteral("Loading...")}));
    const QModelIndex loading = model().index(0, BackupSetTreeModel::NameColumn);
    EXPECT_FALSE(model().data(loading, Qt::DecorationRole).isValid());
    EXPECT_FALSE(model().hasChildren(loading));
    EXPECT_FALSE(model().data(model().index(0, BackupSetTreeModel::CheckColumn), Qt::CheckStateRole).isValid());
    loadTopLevel();
    EXPECT_EQ(rowNames(QModelIndex()).first(), QStringLiteral("Disk"));
    // A folder not yet listed can open but shows no rows.
    const QModelIndex volume = rowNamed(QModelIndex(), QStringLiteral("Vol"));
    EXPECT_TRUE(model().hasChildren(volume));
    EXPECT_EQ(model().rowCount(volume), 0);
    EXPECT_FALSE(model().nodeForIndex(volume)->isExpanded());
}

TEST_F(BackupSetOutline, OpenFoldersStayOpenAcrossReloadsAndSortingStaysInsideVolumes)
{
    loadTopLevel();
    const QStringList volumes = rowNames(QModelIndex());
    const QModelIndex volume = open(QModelIndex(), QStringLiteral("Vol"));
    EXPECT_EQ(rowNames(volume), QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c.txt")}));
    const QPersistentModelIndex a = open(volume, QStringLiteral("a"));
    EXPECT_EQ(rowNames(a), QStringList({QStringLiteral("inner")}));

    // A tick reloads the tree; what is open stays open.
    ASSERT_TRUE(model().setData(model().index(rowNamed(volume, QStringLiteral("b")).row(),
                                              BackupSetTreeModel::CheckColumn, volume),
                                Qt::Checked, Qt::CheckStateRole));
    ASSERT_TRUE(waitForCondition([&] {
        return model().data(model().index(1, BackupSetTreeModel::CheckColumn, volume), Qt::CheckStateRole)
               == QVariant(Qt::Checked);
    }));
    EXPECT_TRUE(view->isExpanded(volume));
    EXPECT_TRUE(view->isExpanded(a));
    EXPECT_EQ(model().data(model().index(0, BackupSetTreeModel::CheckColumn, QModelIndex(rowNamed(QModelIndex(), QStringLiteral("Vol")))),
                           Qt::CheckStateRole),
              QVariant(Qt::Unchecked));

    view->sortByColumn(BackupSetTreeModel::NameColumn, Qt::DescendingOrder);
    EXPECT_EQ(rowNames(volume), QStringList({QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("c.txt")}));
    EXPECT_EQ(rowNames(QModelIndex()), volumes);
    EXPECT_TRUE(view->isExpanded(a));
}

TEST_F(BackupSetOutline, RowsFollowACheckedOrUncheckedParentAndKeepTheirOwnUnderAMixedOne)
{
    loadTopLevel();
    const QModelIndex volume = open(QModelIndex(), QStringLiteral("Vol"));
    const TreeViewNodePtr volumeNode = model().nodeForIndex(volume);
    const TreeViewNodePtr b = model().nodeForIndex(rowNamed(volume, QStringLiteral("b")));
    const auto shown = [&] {
        return model().data(model().index(rowNamed(volume, QStringLiteral("b")).row(), BackupSetTreeModel::CheckColumn, volume),
                            Qt::CheckStateRole);
    };
    struct Case {
        const char *name;
        qint64 parent;
        qint64 own;
        Qt::CheckState expected;
    };
    for (const Case &c : {Case{"checked parent", 1, 0, Qt::Checked}, Case{"unchecked parent", 0, 1, Qt::Unchecked},
                          Case{"mixed parent", -1, 1, Qt::Checked}, Case{"mixed parent, mixed row", -1, -1, Qt::PartiallyChecked}}) {
        SCOPED_TRACE(c.name);
        volumeNode->setCheckBoxState(c.parent);
        b->setCheckBoxState(c.own);
        EXPECT_EQ(shown(), QVariant(c.expected));
    }
}

TEST_F(BackupSetOutline, ExcludedRowsAreDisabledOnDeduplicatedAccountsOnly)
{
    loadTopLevel();
    const QModelIndex volume = open(QModelIndex(), QStringLiteral("Vol"));
    model().nodeForIndex(volume)->setIsExcluded(true);
    const QModelIndex checkBox = model().index(0, BackupSetTreeModel::CheckColumn, volume);
    for (const bool dedup : {false, true}) {
        SCOPED_TRACE(dedup ? "deduplicated" : "standard");
        HCUtility::setUserTypeWithDedupState(dedup);
        EXPECT_EQ(model().flags(checkBox).testFlag(Qt::ItemIsEnabled), !dedup);
        EXPECT_EQ(model().hasChildren(model().index(0, 0, volume)), !dedup);
        // Red either way: the parent is excluded.
        EXPECT_EQ(model().data(model().index(0, BackupSetTreeModel::NameColumn, volume), Qt::ForegroundRole),
                  QVariant(QColor(239, 86, 88)));
    }
}

TEST_F(BackupSetOutline, ADropDuringABackupAsksToRestartAndNoAddsNothing)
{
    const QString dropped = makeFolder(QStringLiteral("dropped"));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(dropped)});
    QDir().mkpath(QFileInfo(file(20)).path());
    HCUtility::setUserTypeWithDedupState(true);
    runningOwner.running = true;
    loadTopLevel();

    mainController.answer = 0; // "No"
    EXPECT_FALSE(model().dropMimeData(&mime, Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_EQ(mainController.questions.size(), 1);
    EXPECT_TRUE(controller.mController().mBackupSet().empty());
    EXPECT_EQ(runningOwner.enumNow, QList<bool>({false}));

    mainController.answer = 1; // "Yes"
    EXPECT_TRUE(model().dropMimeData(&mime, Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_EQ(mainController.questions.size(), 2);
    EXPECT_EQ(runningOwner.enumNow, QList<bool>({false, false, true}));
    EXPECT_TRUE(platform::PropertyList::readArray(file(20)).contains(dropped));

    QMimeData text;
    text.setText(QStringLiteral("not a file"));
    EXPECT_FALSE(model().canDropMimeData(&text, Qt::CopyAction, -1, -1, QModelIndex()));
}

TEST_F(BackupSetOutline, Screenshot)
{
    const QString home = QDir::homePath();
    for (const char *folder : {"Documents/Letters", "Music", "Pictures/2024", "Projects/site"})
        QDir().mkpath(home + QLatin1Char('/') + QLatin1String(folder));
    controller.mController().setMBackupSet({treePath(home + QStringLiteral("/Documents/Letters"))});
    loadTopLevel();
    QModelIndex parent = open(QModelIndex(), QStringLiteral("Disk"));
    for (const QString &part : home.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        parent = open(parent, part);
    const QModelIndex projects = open(parent, QStringLiteral("Projects"));
    view->resize(720, 420);
    view->scrollTo(projects, QAbstractItemView::PositionAtCenter);
    ScreenshotFolder folder;
    EXPECT_TRUE(view->grab().save(folder.filePath(QStringLiteral("backupset-outline.png"))));
}

} // namespace
