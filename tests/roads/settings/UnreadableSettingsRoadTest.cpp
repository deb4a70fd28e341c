// A settings file the application cannot read is told once, at the start;
// the user's Quit then ends the application with nothing more to answer,
// and the daemon hears the close's own messages.

#include "SettingsRoads.h"

#include "platform/SharedFiles.h"

#include <QFile>
#include <QTimer>

#include <ostream>

#include <sys/stat.h>

namespace {

enum class Planted { OpenToEveryone, NoPropertyList, Fifo };

struct Case {
    const char *name;
    Planted planted;
    bool userChangedSomething;
};

void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

const QString kSaveQuestion = QStringLiteral("Do you want to save the changes?");
const QString kWakeUp = QStringLiteral("Wake up the computer for a scheduled backup");

} // namespace

class UnreadableSettingsRoad : public SettingsRoads, public ::testing::WithParamInterface<Case> {
protected:
    QString settingsFile() const { return applicationFile(ApplicationFile::AppDefaultSettings); }

    // Puts the unreadable file in place; what the start tells of it.
    QString plant(Planted planted)
    {
        const QString file = settingsFile();
        const QByteArray native = QFile::encodeName(file);
        if (planted == Planted::Fifo) {
            EXPECT_EQ(::mkfifo(native.constData(), 0660), 0);
            return QStringLiteral("A FIFO was found in place of the file %1 in the folder shared by the users of this "
                                  "computer in the group \"%2\". It was not read, and it is replaced by a regular file "
                                  "of this application when the file is next saved.")
                .arg(file, platform::SharedFiles::groupName());
        }
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(kPlanted) == kPlanted.size());
        out.close();
        // The sign-in's reading tells of it; the save it makes of its own
        // accord only traces its failure.
        if (planted == Planted::NoPropertyList)
            return QStringLiteral("The settings file %1 cannot be read").arg(file);
        EXPECT_EQ(::chmod(native.constData(), 0666), 0);
        return QStringLiteral("The settings could not be read: %1 is not protected from users outside the group \"%2\" "
                              "(every user can change it). It is left as it is, and these settings are not saved "
                              "until the administrator of this computer restores its owner, group and mode.")
            .arg(file, platform::SharedFiles::groupName());
    }

    // Quit from the application menu, as the user does; returns once the
    // application's event loop has ended, with its exit code.
    int quitFromTheMenu()
    {
        QTimer::singleShot(0, qApp, [this] {
            try {
                openMenu(QStringLiteral("Orvane Backup"));
                pressMenuItem(QStringLiteral("Quit Orvane Backup"));
            } catch (...) {
                QCoreApplication::exit(1);
            }
        });
        return QApplication::exec();
    }


    static inline const QByteArray kPlanted = QByteArrayLiteral("<plist>another writer's");
};

TEST_P(UnreadableSettingsRoad, IsToldOnceAndTheQuitEndsTheApplication)
{
    const Case c = GetParam();
    const QString toldAtStart = plant(c.planted);
    answer(toldAtStart, QStringLiteral("OK"));
    const qsizetype before = traceLines();
    signIn();
    ASSERT_TRUE(waitForCondition([&] { return armedStepsRan(); })) << "the start told nothing of the file";
    // The sign-in's own steps are over once the daemon has heard its settings.
    ASSERT_TRUE(waitForCondition([&] {
        for (const QVariantMap &notice : daemonData(QStringLiteral("RemoteManage"))) {
            if (notice.value(QStringLiteral("ChannelType")) == QStringLiteral("Settings"))
                return true;
        }
        return false;
    }));
    EXPECT_EQ(askedSince(before), QStringList{toldAtStart});

    if (c.userChangedSomething) {
        showTab(QStringLiteral("Settings"));
        toggle(kWakeUp);
        answer(kSaveQuestion, QStringLiteral("Yes"));
    }
    const qsizetype atQuit = traceLines();
    EXPECT_EQ(quitFromTheMenu(), 0);
    EXPECT_EQ(askedSince(atQuit), c.userChangedSomething ? QStringList{kSaveQuestion} : QStringList{});
    EXPECT_TRUE(daemonReceived(QStringLiteral("StopSizeCalculation")));
    if (c.userChangedSomething) {
        // The change the file could not take is traced at the close.
        const QString close = applicationTrace().split(QLatin1Char('\n')).mid(atQuit).join(QLatin1Char('\n'));
        EXPECT_TRUE(close.contains(QStringLiteral("The settings file %1 cannot be read").arg(settingsFile())))
            << close.toStdString();
    }
    // The file is another writer's, left as it was.
    if (c.planted != Planted::Fifo) {
        QFile file(settingsFile());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), kPlanted);
    }
}

// Save Settings, pressed after the start told of the file: the user who asked
// for the save hears that it failed, and the file stays as it was.
TEST_F(UnreadableSettingsRoad, ASaveTheUserAsksForIsAnsweredAfterTheStartsNotice)
{
    answer(plant(Planted::NoPropertyList), QStringLiteral("OK"));
    signIn();
    ASSERT_TRUE(waitForCondition([&] { return armedStepsRan(); })) << "the start told nothing of the file";
    showTab(QStringLiteral("Settings"));
    toggle(kWakeUp);
    const qsizetype before = traceLines();
    answer(QStringLiteral("Your settings could not be saved.\n\nThe settings file %1 cannot be read").arg(settingsFile()),
           QStringLiteral("OK"));
    press(QStringLiteral("Save Settings"));
    ASSERT_TRUE(waitForCondition([&] { return armedStepsRan(); })) << "the failed save told nothing";
    EXPECT_EQ(askedSince(before).size(), 1);
    QFile file(settingsFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), kPlanted);
}

INSTANTIATE_TEST_SUITE_P(
    Planted, UnreadableSettingsRoad,
    ::testing::Values(Case{"OpenToEveryoneUnchanged", Planted::OpenToEveryone, false},
                      Case{"OpenToEveryoneChanged", Planted::OpenToEveryone, true},
                      Case{"NoPropertyListChanged", Planted::NoPropertyList, true},
                      Case{"FifoUnchanged", Planted::Fifo, false}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });
