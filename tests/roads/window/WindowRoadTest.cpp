// The window a person sees keeps its look whatever the desktop's theme, and
// a screen reader names it as the desktop's frame does; its frame is kept
// where the desktop keeps an application's preferences.

#include "PlistReadBack.h"
#include "Road.h"

#include <QApplication>
#include <QDirIterator>
#include <QPalette>

class WindowRoad : public Road {};

TEST_F(WindowRoad, TheDesktopsDarkThemeLeavesTheWindowLight)
{
    signIn();
    const QColor light = QApplication::palette().color(QPalette::Window);
    // The desktop switches to a dark theme, as a platform theme does.
    QPalette dark = QApplication::palette();
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::Base, QColor(20, 20, 20));
    dark.setColor(QPalette::Text, Qt::white);
    QApplication::setPalette(dark);
    ASSERT_TRUE(waitForCondition([&] { return QApplication::palette().color(QPalette::Window) == light; }));
    EXPECT_EQ(QApplication::palette().color(QPalette::WindowText).lightness() < 100, true);
    EXPECT_TRUE(applicationTrace().contains(QLatin1String("the views apply their colours again")));
}

// A screen reader names the window as its frame shows it: by its title at
// the sign-in, and signed in, when the title is left empty and the frame
// shows the application's name, by that name.
TEST_F(WindowRoad, TheWindowIsNamedAsItsFrameShowsIt)
{
    const auto windowNames = [] {
        QStringList names;
        for (QAccessibleInterface *window : ScreenReader::windows())
            names << window->text(QAccessible::Name);
        return names;
    };
    start();
    EXPECT_EQ(windowNames(), QStringList{QStringLiteral("Orvane Backup")});
    signIn();
    EXPECT_EQ(windowNames(), QStringList{QStringLiteral("Orvane")});
}

// Living in the account's own home under "/home", with the desktop's
// configuration folder where the desktop puts it: a sign-in leaves the
// window's frame beside the application's settings, and no "Library".
TEST_F(WindowRoad, ASignInLeavesNoLibraryFolderInTheHome)
{
    ASSERT_TRUE(accountHome.startsWith(QStringLiteral("/home/"))) << accountHome.toStdString();
    ASSERT_EQ(qEnvironmentVariable("XDG_CONFIG_HOME"), accountHome + QStringLiteral("/.config"));
    qputenv("HOME", QFile::encodeName(accountHome));
    signIn();

    const QString preferences = accountHome + QStringLiteral("/.config/Orvane/Orvane.plist");
    const QStringList frame =
        PlistReadBack::root(preferences).toMap().value(QStringLiteral("NSWindow Frame MainWindow")).toString().split(' ');
    EXPECT_EQ(frame.size(), 4) << frame.join(' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(accountHome + QStringLiteral("/.config/Orvane/Orvane.conf")));
    QStringList libraries;
    QDirIterator it(accountHome, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileName() == QLatin1String("Library"))
            libraries << it.filePath();
    }
    EXPECT_EQ(libraries, QStringList());
}
