// The online backup-set window's other controls: Cancel and the tree's
// menu, and what the window says of a set file it cannot read.

#include "ControlTableRoad.h"
#include "LibplistReader.h"

#include "foundation/config/ApplicationFile.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QWidget>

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
    // The online backup set as saved, each path by its last two names,
    // read by the system's property-list library.
    QStringList savedSet() const
    {
        QStringList paths;
        for (const QVariant &path : LibplistReader::read(applicationFile(ApplicationFile::BackupsetPath)).toList())
            paths << path.toString().section(QLatin1Char('/'), -2);
        paths.sort();
        return paths;
    }
    QVariantMap settingsEntry() const
    {
        return LibplistReader::readDictionary(applicationFile(118)).value(QStringLiteral("alice")).toMap();
    }
    void openSetWindow()
    {
        signIn();
        showTab(QStringLiteral("Backup"));
        press(QStringLiteral("Change..."));
        find(kTree);
    }
    // The menu of the tree's row, opened as the keyboard opens it.
    void menuItemOf(const QStringList &path, const QString &item)
    {
        openContextMenu(kTree, path);
        pressMenuItem(item);
    }
};

} // namespace

TEST_F(BackupSetWindowControlsRoad, CancelAndTheTreesMenu)
{
    openSetWindow();
    reachEach({
        {QStringLiteral("Remove from backup set"), QStringLiteral("the ticked folder leaves the saved set"),
         [&] { return savedSet() == QStringList{QStringLiteral("Vol/b")}; },
         [&] {
             tick(kTree, {QStringLiteral("Vol"), QStringLiteral("a")});
             tick(kTree, {QStringLiteral("Vol"), QStringLiteral("b")});
             check(waitForCondition([&] { return savedSet().size() == 2; }), QStringLiteral("the ticks were not saved"));
             menuItemOf({QStringLiteral("Vol"), QStringLiteral("a")}, QStringLiteral("Remove from backup set"));
         }},
        {QStringLiteral("Exclude this folder from backup"), QStringLiteral("the folder is saved as excluded"),
         [&] {
             const QVariantMap excluded = settingsEntry().value(QStringLiteral("User Specified Exclusion")).toMap();
             return excluded.contains(env.mountRoot() + QStringLiteral("/Vol/a"));
         },
         [&] { menuItemOf({QStringLiteral("Vol"), QStringLiteral("a")}, QStringLiteral("Exclude this folder from backup")); }},
        {QStringLiteral("Refresh"), QStringLiteral("a folder made since the listing shows"),
         [&] { return isShown(QStringLiteral("c")); },
         [&] {
             QDir().mkpath(env.mountRoot() + QStringLiteral("/Vol/c"));
             menuItemOf({QStringLiteral("Vol")}, QStringLiteral("Refresh"));
         }},
        {QStringLiteral("Reload"), QStringLiteral("a folder made since shows"),
         [&] { return isShown(QStringLiteral("d")); },
         [&] {
             QDir().mkpath(env.mountRoot() + QStringLiteral("/Vol/d"));
             menuItemOf({QStringLiteral("Vol")}, QStringLiteral("Reload"));
         }},
        {QStringLiteral("Cancel"), QStringLiteral("the window closes and the saved set is as before"),
         [&] { return !isShown(kTree) && savedSet() == QStringList{QStringLiteral("Vol/b")}; }},
    });
}

// A set file that cannot be read: the first opening of the window says so,
// where a screen reader reads it.
TEST_F(BackupSetWindowControlsRoad, AnUnreadableSetIsSaidAtTheFirstOpening)
{
    signIn();
    showTab(QStringLiteral("Backup"));
    {
        QFile set(applicationFile(ApplicationFile::BackupsetPath));
        ASSERT_TRUE(set.open(QIODevice::WriteOnly | QIODevice::Truncate));
        set.write("<?xml version=\"1.0\"?><plist><array><string>cut off");
    }
    reachEach({
        {QStringLiteral("Change..."), QStringLiteral("the window says the set could not be read"),
         [&] { return isShown(kUnread, QAccessible::StaticText); }},
    });
}
