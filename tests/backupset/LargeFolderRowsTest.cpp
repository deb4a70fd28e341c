#include "EventLoopWait.h"
#include "LoadingTestSupport.h"

#include "backupset/BackupSetOutlineView.h"
#include "backupset/BackupSetTreeModel.h"
#include "foundation/config/HCUtilityAccount.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A folder of a few thousand entries shown in the real outline with a small
// insertion batch, so that its rows need several turns of the event loop.
class LargeFolderRows : public LoadingFixture {
protected:
    static constexpr int kFiles = 3000;
    static constexpr int kBatch = 700;

    void SetUp() override
    {
        LoadingFixture::SetUp();
        HCUtility::setUserTypeWithDedupState(false);
        owner.kind = BackupSetOwnerKind::Other;
        QDir().mkpath(big());
        for (int i = 0; i < kFiles; ++i)
            QFile(big() + QStringLiteral("/f%1").arg(i, 4, 10, QLatin1Char('0'))).open(QIODevice::WriteOnly);
        view = std::make_unique<BackupSetOutlineView>(&controller);
        view->treeModel()->setInsertBatchRows(kBatch);
        view->resize(640, 360);
        view->show();
    }
    void TearDown() override
    {
        view.reset();
        LoadingFixture::TearDown();
    }

    QString big() const { return env.mountRoot() + QStringLiteral("/Vol/big"); }
    BackupSetTreeModel &model() { return *view->treeModel(); }
    QString name(const QModelIndex &parent, int row)
    {
        return model().data(model().index(row, BackupSetTreeModel::NameColumn, parent)).toString();
    }
    QModelIndex rowNamed(const QModelIndex &parent, const QString &wanted)
    {
        for (int row = 0; row < model().rowCount(parent); ++row) {
            if (name(parent, row) == wanted)
                return model().index(row, 0, parent);
        }
        return QModelIndex();
    }
    // Opens a row and waits until its listing is installed (not all its rows
    // need be shown yet).
    QPersistentModelIndex open(const QModelIndex &parent, const QString &wanted)
    {
        EXPECT_TRUE(waitForCondition([&] { return rowNamed(parent, wanted).isValid(); })) << wanted.toStdString();
        const QPersistentModelIndex index = rowNamed(parent, wanted);
        view->expand(index);
        return index;
    }

    std::unique_ptr<BackupSetOutlineView> view;
};

TEST_F(LargeFolderRows, RowsArriveInBatchesWithTheEventLoopTurningBetweenAndEndAsThePlainListing)
{
    // Ticks saved in the folder (enough for the one-pass removal), and saved
    // paths elsewhere, one whose name merely continues the folder's.
    SavedPathSet saved;
    QStringList ticked;
    for (int i = 0; i < kFiles; i += 30)
        ticked << QStringLiteral("f%1").arg(i, 4, 10, QLatin1Char('0'));
    for (const QString &file : ticked)
        saved.insert(big() + QLatin1Char('/') + file);
    const QStringList elsewhere = {env.mountRoot() + QStringLiteral("/Vol/bigger"),
                                   env.mountRoot() + QStringLiteral("/Vol/other/f0001"),
                                   big() + QStringLiteral("/gone/f0001")};
    for (const QString &path : elsewhere)
        saved.insert(path);
    controller.mController().setMBackupSet(saved);

    const QPersistentModelIndex volume = open(QModelIndex(), QStringLiteral("Vol"));
    ASSERT_TRUE(waitForCondition([&] { return rowNamed(volume, QStringLiteral("big")).isValid(); }));
    const QPersistentModelIndex folder = rowNamed(volume, QStringLiteral("big"));

    // Each insertion under the folder notes how often a zero-interval timer
    // had fired by then.
    int turns = 0;
    QTimer turn;
    turn.setInterval(0);
    QObject::connect(&turn, &QTimer::timeout, [&] { ++turns; });
    turn.start();
    QList<int> turnsAtInsertion;
    QList<int> insertedRows;
    QObject::connect(&model(), &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex &parent, int first, int last) {
                         if (parent == QModelIndex(folder)) {
                             turnsAtInsertion << turns;
                             insertedRows << last - first + 1;
                         }
                     });
    view->expand(folder);
    ASSERT_TRUE(waitForCondition([&] {
        return controller.isThreadRunning() == 0 && !model().hasPendingRows() && model().rowCount(folder) >= kFiles;
    }));

    ASSERT_GT(turnsAtInsertion.size(), 1);
    for (qsizetype i = 1; i < turnsAtInsertion.size(); ++i)
        EXPECT_GT(turnsAtInsertion.at(i), turnsAtInsertion.at(i - 1)) << "no turn before insertion " << i;
    for (const int rows : insertedRows)
        EXPECT_LE(rows, kBatch);

    QStringList shown;
    for (int row = 0; row < model().rowCount(folder); ++row)
        shown << name(folder, row);
    const QStringList plain = QDir(big()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(shown, plain);

    for (const QString &file : ticked) {
        const QModelIndex row = rowNamed(folder, file);
        EXPECT_EQ(model().data(model().index(row.row(), BackupSetTreeModel::CheckColumn, folder), Qt::CheckStateRole),
                  QVariant(Qt::Checked))
            << file.toStdString();
    }
    EXPECT_EQ(model().data(model().index(rowNamed(folder, QStringLiteral("f0001")).row(),
                                         BackupSetTreeModel::CheckColumn, folder),
                           Qt::CheckStateRole),
              QVariant(Qt::Unchecked));
    // The ticks moved into their rows; the other saved paths stay saved.
    const SavedPathSet left = controller.mController().mBackupSet();
    EXPECT_EQ(QStringList(left.cbegin(), left.cend()), QStringList({elsewhere.at(2), elsewhere.at(0), elsewhere.at(1)}));
}

// Past autoRows() a folder's rows wait for the view: nothing more comes on
// its own, and scrolling to the last row shown brings the next ones, also
// when folders follow the large one in the outline.
TEST_F(LargeFolderRows, RowsPastTheWindowComeWhenTheViewScrollsToThem)
{
    QDir().mkpath(env.mountRoot() + QStringLiteral("/Vol/zz"));
    view->treeModel()->setAutoRows(500);
    const QPersistentModelIndex volume = open(QModelIndex(), QStringLiteral("Vol"));
    const QPersistentModelIndex folder = open(volume, QStringLiteral("big"));
    ASSERT_TRUE(waitForCondition([&] {
        return controller.isThreadRunning() == 0 && !model().hasPendingRows() && model().hasRowsToFetch(folder);
    }));
    ASSERT_TRUE(rowNamed(volume, QStringLiteral("zz")).isValid());
    // Turns of the event loop with the start of the folder in view add nothing.
    for (int turn = 0; turn < 20; ++turn)
        QCoreApplication::processEvents();
    EXPECT_EQ(model().rowCount(folder), 500);

    int fetches = 0;
    while (model().hasRowsToFetch(folder) && fetches < 20) {
        const int before = model().rowCount(folder);
        view->scrollTo(model().index(before - 1, 0, folder), QAbstractItemView::PositionAtCenter);
        ASSERT_TRUE(waitForCondition([&] { return model().rowCount(folder) > before; })) << "fetch " << fetches;
        EXPECT_LE(model().rowCount(folder) - before, kBatch);
        ++fetches;
    }
    EXPECT_FALSE(model().hasRowsToFetch(folder));
    QStringList shown;
    for (int row = 0; row < model().rowCount(folder); ++row)
        shown << name(folder, row);
    EXPECT_EQ(shown, QDir(big()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name));
}

// A new order shows the head of the folder's list in that order, not the
// rows shown before put in the new order.
TEST_F(LargeFolderRows, ANewOrderShowsTheHeadOfAFolderShowingPartOfItsRows)
{
    view->treeModel()->setAutoRows(500);
    const QPersistentModelIndex volume = open(QModelIndex(), QStringLiteral("Vol"));
    const QPersistentModelIndex folder = open(volume, QStringLiteral("big"));
    ASSERT_TRUE(waitForCondition([&] {
        return controller.isThreadRunning() == 0 && !model().hasPendingRows() && model().hasRowsToFetch(folder);
    }));
    view->sortByColumn(BackupSetTreeModel::NameColumn, Qt::DescendingOrder);
    ASSERT_TRUE(waitForCondition([&] { return !model().hasPendingRows(); }));

    QStringList shown;
    for (int row = 0; row < model().rowCount(folder); ++row)
        shown << name(folder, row);
    const QStringList descending =
        QDir(big()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed);
    EXPECT_EQ(shown, descending.mid(0, 500));
    EXPECT_TRUE(model().hasRowsToFetch(folder));
}

// The folder's list may change between two turns without a reload: the
// rows still to come are taken from the list as it is then.
TEST_F(LargeFolderRows, AListChangedBetweenTwoTurnsIsFollowed)
{
    view->treeModel()->setInsertBatchRows(100);
    const QPersistentModelIndex volume = open(QModelIndex(), QStringLiteral("Vol"));
    const QPersistentModelIndex folder = open(volume, QStringLiteral("big"));
    ASSERT_TRUE(waitForCondition([&] { return model().rowCount(folder) > 0 && model().hasPendingRows(); }));
    const TreeViewNodePtr node = model().nodeForIndex(folder);
    const QList<TreeViewNodePtr> before = node->childList();
    ASSERT_GT(before.size(), model().rowCount(folder));
    // One row shown already and one still to come leave the list.
    node->removeChild(before.first().get());
    node->removeChild(before.last().get());
    ASSERT_TRUE(waitForCondition([&] { return !model().hasPendingRows(); }));

    QStringList shown;
    for (int row = 0; row < model().rowCount(folder); ++row)
        shown << name(folder, row);
    QStringList expected;
    for (const TreeViewNodePtr &child : node->childList())
        expected << child->relativePath();
    EXPECT_EQ(shown, expected);
    EXPECT_FALSE(shown.contains(before.last()->relativePath()));
}

// The loader opens a mixed folder below one the user opened; in a large
// folder its row may still wait for its batch when that request comes.
TEST_F(LargeFolderRows, AMixedFolderStillWaitingForItsRowIsOpenedAllTheSame)
{
    const QString last = QStringLiteral("d0599");
    for (int i = 0; i < 600; ++i)
        QDir().mkpath(big() + QStringLiteral("/d%1").arg(i, 4, 10, QLatin1Char('0')));
    const QString saved = big() + QLatin1Char('/') + last + QStringLiteral("/x");
    QFile(saved).open(QIODevice::WriteOnly);
    view->treeModel()->setInsertBatchRows(10);
    controller.mController().setMBackupSet({saved});

    const QPersistentModelIndex volume = open(QModelIndex(), QStringLiteral("Vol"));
    open(volume, QStringLiteral("big"));
    TreeViewNodeMap &map = controller.mController().mMapTable();
    ASSERT_TRUE(waitForCondition([&] {
        const QModelIndex mixed = model().indexForNode(map.value(big() + QLatin1Char('/') + last));
        return mixed.isValid() && view->isExpanded(mixed) && model().indexForNode(map.value(saved)).isValid();
    }));
    const QModelIndex file = model().indexForNode(map.value(saved));
    EXPECT_EQ(model().data(file.siblingAtColumn(BackupSetTreeModel::CheckColumn), Qt::CheckStateRole),
              QVariant(Qt::Checked));
}

} // namespace
