// The window a person sees keeps its look whatever the desktop's theme, and
// a screen reader names it as the desktop's frame does.

#include "Road.h"

#include <QApplication>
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
