// Every way of ending a signed-in run, with the shared settings file cut
// short (a file of the group that no longer parses) and nothing changed by
// the user: the sign-in tells once that the file cannot be read, the saves
// made of the run's own accord are traced, and nothing more is asked; the
// application ends, or the form comes back, and the daemon hears the
// ending's messages.

#include "SettingsRoads.h"

#include "WindowSystemClose.h"

#include <QFile>
#include <QWindow>

#include <ostream>

namespace {

enum class Ending { TitleBarClose, Quit, SignOut };

struct Case {
    const char *name;
    Ending ending;
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

// A whole property list of the group's, as a client wrote it, then cut.
const QByteArray kWhole = QByteArrayLiteral(
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n<dict>\n\t<key>bob</key>\n\t<dict>\n\t\t<key>SleepWakeupMode</key>\n\t\t<true/>\n"
    "\t</dict>\n</dict>\n</plist>\n");
const QByteArray kCutShort = kWhole.chopped(12);

} // namespace

class EndingRoad : public SettingsRoads, public ::testing::WithParamInterface<Case> {
protected:
    QString settingsFile() const { return applicationFile(ApplicationFile::AppDefaultSettings); }

    void plantCutShortSettings()
    {
        QFile out(settingsFile());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly) && out.write(kCutShort) == kCutShort.size());
        out.close();
        ASSERT_TRUE(QFile::setPermissions(settingsFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                              | QFile::WriteGroup));
    }

    QWindow *mainWindow() const
    {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("mainWindow") && window->windowHandle())
                return window->windowHandle();
        }
        return nullptr;
    }

    // Ends the run as the user does, at once after the sign-in, before the
    // steps it left waiting in the event loop have run; for the endings that
    // close the application, returns its event loop's exit code once it has
    // ended.
    int end(Ending ending)
    {
        switch (ending) {
        case Ending::SignOut:
            press(QStringLiteral("Account menu"));
            press(QStringLiteral("Disconnect"));
            check(daemonReceived(QStringLiteral("Logout")), QStringLiteral("the daemon heard no sign-out"));
            find(QStringLiteral("Sign in"), QAccessible::PushButton);
            return 0;
        case Ending::TitleBarClose: {
            QWindow *window = mainWindow();
            check(window != nullptr, QStringLiteral("no main window is shown"));
            closeAtOnceAsTheWindowManagerDoes(window);
            break;
        }
        case Ending::Quit:
            openMenu(QStringLiteral("Orvane Backup"));
            pressMenuItem(QStringLiteral("Quit Orvane Backup"));
            break;
        }
        return QApplication::exec();
    }
};

// The sign-in reads the file once and tells of it; its own save of what it
// read meets the same file. Ended at once after the sign-in, the run asks
// nothing more of that save, or of anything else.
TEST_P(EndingRoad, AsksNothingOfASaveNobodyAskedFor)
{
    const Case c = GetParam();
    plantCutShortSettings();
    answer(QStringLiteral("The settings file %1 cannot be read").arg(settingsFile()), QStringLiteral("OK"));
    signIn();
    ASSERT_TRUE(waitForCondition([&] { return armedStepsRan(); })) << "the sign-in told nothing of the file";
    const qsizetype atEnd = traceLines();
    daemon.clearReceived();

    EXPECT_EQ(end(c.ending), 0);
    if (c.ending != Ending::SignOut) {
        // The close's own message to the daemon, and no window left.
        EXPECT_TRUE(daemonReceived(QStringLiteral("StopSizeCalculation")));
        EXPECT_TRUE(mainWindow() == nullptr || !mainWindow()->isVisible());
    }
    EXPECT_EQ(askedSince(atEnd), QStringList{});
    // The save nobody asked for was traced, not told.
    EXPECT_TRUE(applicationTrace().contains(QStringLiteral("Archive cleanup settings not saved: The settings file %1 cannot be read")
                                                .arg(settingsFile())));
    // The cut file is the group's, left as it was.
    QFile file(settingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kCutShort);
}

INSTANTIATE_TEST_SUITE_P(Endings, EndingRoad,
                         ::testing::Values(Case{"TitleBarClose", Ending::TitleBarClose}, Case{"Quit", Ending::Quit},
                                           Case{"SignOut", Ending::SignOut}),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });
