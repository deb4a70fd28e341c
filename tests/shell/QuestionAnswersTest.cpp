/*
 * Runs each question of the tab list through the real alert panel and checks the effect of every
 * button title. Each entry of the ask map sets up the state that raises one question, triggers it
 * by a click or a row change, and reduces what followed to a short word. The table at the end
 * pairs question and button with the word expected. The recorded calls in gCalls and the shared
 * user outlive a single question, so each entry resets what it relies on.
 */
#include "EventLoopWait.h"
#include "TabListFixture.h"

#include <QFile>

#include <functional>
#include <map>

// The main window's questions shown on the real alert panel and answered by
// clicking a button there: what each title does.
TEST_F(TabListTest, EachQuestionOfTheTabsDoesWhatTheClickedButtonSays)
{
    answerOnThePanel();
    install(Account::Legacy);
    const int settingsRow = 3;
    const QString requests =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::BGFilePath);
    QDir().mkpath(QFileInfo(requests).absolutePath());

    // Each question asked once from a fresh state; what happened, in words.
    const std::map<QString, std::function<QString()>> ask{
        {"legacy quota recalculation",
         [&] {
             // A request left by an earlier answer would read as a fresh one, so the file goes
             // first: finding alice in it afterwards proves that this click wrote it.
             QFile::remove(requests);
             tabs()->allowUserToCheckQuotaOnceInADay();
             tabs()->setMIsLDBDownloadingFromServer(false);
             tabs()->showQuotaSpinner(false);
             tabs()->viewWasClicked(nullptr);
             const QVariantMap file = platform::PropertyList::readDictionary(requests);
             return file.value(QStringLiteral("Users")).toList().contains(QStringLiteral("alice"))
                        ? QStringLiteral("quta sent")
                        : QStringLiteral("nothing sent");
         }},
        {"mobile-only offer",
         [&] {
             User::sharedUser()->setMAccountPlanType(QStringLiteral("MobileOnly"));
             pick(1);
             // Row 1 is recorded as the last selected one because the offer made on row 2 has to
             // lead back there, whichever button is clicked.
             tabs()->setMLastSelectedIndex(1);
             gCalls.clear();
             controller.setGetAccessTokenConnection(nullptr);
             pick(2);
             const bool upgrading = upgradeStarted();
             // The return to row 1 may need turns of the event loop, hence the wait; the upgrade
             // result is read before it.
             EXPECT_TRUE(waitForCondition([this] { return tabs()->selectedRow() == 1; })) << "back to the row before";
             User::sharedUser()->setMAccountPlanType(QString());
             return upgrading ? QStringLiteral("upgrade page") : QStringLiteral("nothing");
         }},
        {"leaving Settings",
         [&] {
             pick(settingsRow);
             settings->setIsDirtyWindow(true);
             editSettings();
             // Cleared only after the form is opened and edited, so that a save found later
             // belongs to leaving the row.
             gCalls.clear();
             pick(0);
             EXPECT_FALSE(settings->isDirtyWindow()) << "clean whatever the answer";
             return settingsSaved() ? QStringLiteral("saved") : QStringLiteral("discarded");
         }},
        {"leaving the Scheduler",
         [&] {
             pick(2);
             scheduler->setIsDirtyWindow(true);
             // This flag is the witness for a discard: it is set here, and finding it cleared with
             // no scheduler call recorded means the form was dropped without saving. If neither
             // happened the result is an empty string, which matches no row of the table.
             scheduler->setStartImmediateJobButtonchanged(true);
             gCalls.clear();
             pick(0);
             EXPECT_FALSE(scheduler->isDirtyWindow()) << "clean whatever the answer";
             QStringList happened = gCalls.filter(QStringLiteral("scheduler"));
             // A save clears the flag too: only an unsaved form was discarded.
             if (happened.isEmpty() && !scheduler->startImmediateJobButtonchanged())
                 happened << QStringLiteral("scheduler discard");
             return happened.join(QLatin1Char(','));
         }},
    };
    checkQuestionTable(clicks, ask,
                       {
                           {"legacy quota recalculation", "OK", "quta sent"},
                           {"legacy quota recalculation", "Cancel", "nothing sent"},
                           {"mobile-only offer", "Upgrade", "upgrade page"},
                           {"mobile-only offer", "Close", "nothing"},
                           {"leaving Settings", "Yes", "saved"},
                           {"leaving Settings", "No", "discarded"},
                           {"leaving the Scheduler", "Yes", "scheduler save"},
                           {"leaving the Scheduler", "No", "scheduler discard"},
                       });
}
