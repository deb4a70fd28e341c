// The online backup-set window's Cancel and its tree's menu, and what the
// window says of a set file it cannot read.

#include "ControlTableRoad.h"

#include "PlistReadBack.h"

#include "foundation/config/ApplicationFile.h"
#include "platform/StartupVolume.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <sys/stat.h>

#include <optional>

namespace {

const QString kTree = QStringLiteral("Files and folders");
const QString kUnread =
    QStringLiteral("The backup set could not be read. It is left as it is until you choose what to back up.");

class BackupSetWindowControlsRoad : public ControlTableRoad {
protected:
    void SetUp() override
    {
        ControlTableRoad::SetUp();
        for (const char *folder : {"Vol/a", "Vol/b"})
            ASSERT_TRUE(QDir().mkpath(env.mountRoot() + QLatin1Char('/') + QLatin1String(folder)));
    }
    QString onVolume(const QString &folder) const { return env.mountRoot() + QStringLiteral("/Vol/") + folder; }
    // Whether the online backup set, read back with libplist, holds the folder.
    bool setHolds(const QString &folder) const
    {
        const QVariantList set = PlistReadBack::root(applicationFile(ApplicationFile::BackupsetPath)).toList();
        return set.contains(onVolume(folder));
    }
    // The folders of the account's exclusions that end in the name.
    QString excludedFolders(const QString &name) const
    {
        const QVariantMap user = PlistReadBack::dictionary(applicationFile(118))
                                     .value(QStringLiteral("alice")).toMap()
                                     .value(QStringLiteral("User specified Exclusion")).toMap();
        QStringList found;
        for (auto it = user.cbegin(); it != user.cend(); ++it) {
            if (it.key().endsWith(QLatin1Char('/') + name))
                found << it.key() + (it.value().toBool() ? QStringLiteral(" on") : QStringLiteral(" off"));
        }
        return found.join(QLatin1Char(','));
    }
    // Which write of the file is there: its inode and the time of its last
    // change, to the nanosecond.
    static QString writeOf(const QString &path)
    {
        struct stat facts {};
        if (::stat(QFile::encodeName(path).constData(), &facts) != 0)
            return QString();
        return QStringLiteral("%1 %2.%3").arg(facts.st_ino).arg(facts.st_mtim.tv_sec).arg(facts.st_mtim.tv_nsec);
    }
    std::optional<QString> setBeforeSave;
    // Chooses the item of the row's menu, opened as the keyboard opens it.
    void chooseForRow(const QStringList &row, const QString &item)
    {
        openContextMenu(kTree, row);
        pressMenuItem(item);
    }
};

} // namespace

// The window is modal: its steps run once it shows.
TEST_F(BackupSetWindowControlsRoad, CancelClosesTheWindow)
{
    signIn();
    showTab(QStringLiteral("Backup"));
    whenShown(kTree, [this] {
        reachEach({
            {QStringLiteral("Cancel"), QStringLiteral("the window closes"), [&] { return !isShown(kTree); }},
        });
    });
    press(QStringLiteral("Change..."));
    ASSERT_TRUE(waitForCondition([this] { return armedStepsRan() && !isShown(kTree); }));
}

// The tree's menu, each item chosen for a row as a screen reader chooses it:
// what it changes shows in the tree, in the set file or in the exclusions,
// and reaches the daemon.
TEST_F(BackupSetWindowControlsRoad, EveryItemOfTheTreesMenu)
{
    // A storage account's menu offers the exclusion.
    account().kind = AccountKind::Storage;
    signIn();
    showTab(QStringLiteral("Backup"));
    const int toldBefore = int(daemon.receivedOfType(QStringLiteral("ExcludeChanged")).size());
    whenShown(kTree, [&] {
        reachEach({
            {QStringLiteral("Exclude this folder from backup"),
             [&] { chooseForRow({QStringLiteral("Vol"), QStringLiteral("b")}, QStringLiteral("Exclude this folder from backup")); },
             QStringLiteral("the exclusions in the settings file, then the daemon's notices"),
             [&] {
                 return excludedFolders(QStringLiteral("Vol/b")) + QLatin1Char('|')
                      + QString::number(daemon.receivedOfType(QStringLiteral("ExcludeChanged")).size() - toldBefore);
             },
             onVolume(QStringLiteral("b")) + QStringLiteral(" on|1")},
            {QStringLiteral("Refresh"), QStringLiteral("a folder made since the listing shows"),
             [&] { return isShown(QStringLiteral("fresh")); },
             [&] { chooseForRow({QStringLiteral("Vol")}, QStringLiteral("Refresh")); }, QAccessible::NoRole,
             [&] { check(QDir().mkpath(onVolume(QStringLiteral("fresh"))), QStringLiteral("no new folder")); }},
            {QStringLiteral("Reload"), QStringLiteral("the tree is listed afresh, its folders folded"),
             [&] { return isShown(QStringLiteral("Vol")) && !isShown(QStringLiteral("fresh")); },
             [&] { chooseForRow({QStringLiteral("Vol")}, QStringLiteral("Reload")); }},
            // Last: the window keeps a tick until Save, which writes the set
            // without the removed folder and closes the window.
            {QStringLiteral("Remove from backup set"), QStringLiteral("Save writes the set file without the folder"),
             [&] {
                 return setBeforeSave && writeOf(applicationFile(ApplicationFile::BackupsetPath)) != *setBeforeSave
                     && !setHolds(QStringLiteral("a"));
             },
             [&] {
                 chooseForRow({QStringLiteral("Vol"), QStringLiteral("a")}, QStringLiteral("Remove from backup set"));
                 setBeforeSave = writeOf(applicationFile(ApplicationFile::BackupsetPath));
                 press(QStringLiteral("Save"));
             },
             QAccessible::NoRole, [&] { tick(kTree, {QStringLiteral("Vol"), QStringLiteral("a")}); }},
        });
    });
    press(QStringLiteral("Change..."));
    ASSERT_TRUE(waitForCondition([this] { return armedStepsRan() && !isShown(kTree); }));
}

// Refresh of the whole disk shows the set as saved and writes nothing: a
// tick not yet saved goes with Cancel, and the set stays as it was opened.
TEST_F(BackupSetWindowControlsRoad, RefreshAndCancelLeaveTheSetAsOpened)
{
    signIn();
    showTab(QStringLiteral("Backup"));
    const bool heldBefore = setHolds(QStringLiteral("a"));
    whenShown(kTree, [&] {
        tick(kTree, {QStringLiteral("Vol"), QStringLiteral("a")});
        chooseForRow({platform::StartupVolume::name()}, QStringLiteral("Refresh"));
        press(QStringLiteral("Cancel"));
    });
    press(QStringLiteral("Change..."));
    ASSERT_TRUE(waitForCondition([this] { return armedStepsRan() && !isShown(kTree); }));
    EXPECT_FALSE(heldBefore);
    EXPECT_FALSE(setHolds(QStringLiteral("a")));
}

// A set file that cannot be read: the first opening of the window says so,
// where a screen reader reads it.
TEST_F(BackupSetWindowControlsRoad, AnUnreadableSetIsSaidAtTheFirstOpening)
{
    plantsAccountFiles();
    signIn();
    showTab(QStringLiteral("Backup"));
    {
        QFile set(applicationFile(ApplicationFile::BackupsetPath));
        ASSERT_TRUE(set.open(QIODevice::WriteOnly | QIODevice::Truncate));
        set.write("<?xml version=\"1.0\"?><plist><array><string>cut off");
    }
    bool said = false;
    QString describedAs;
    QString readUnder;
    whenShown(kTree, [&] {
        said = waitForCondition([&] { return isShown(kUnread, QAccessible::StaticText); });
        // The tree says it as it takes the focus, and the notice is read
        // among the window's own texts, not hidden inside the tree.
        describedAs = find(kTree)->text(QAccessible::Description);
        QAccessibleInterface *window =
            QAccessible::queryAccessibleInterface(ScreenReader::widgetOf(find(kTree))->window());
        const QList<QAccessibleInterface *> notice = ScreenReader::findAll(kUnread, QAccessible::StaticText, window);
        if (!notice.isEmpty() && notice.first()->parent())
            readUnder = ScreenReader::roleName(notice.first()->parent()->role());
        press(QStringLiteral("Cancel"));
    });
    press(QStringLiteral("Change..."));
    ASSERT_TRUE(waitForCondition([this] { return armedStepsRan() && !isShown(kTree); }));
    EXPECT_TRUE(said) << "the window did not say the set could not be read";
    EXPECT_EQ(describedAs, kUnread);
    EXPECT_EQ(readUnder, QStringLiteral("Dialog"));
}
