#include "TabListFixture.h"

#include "foundation/config/HCLocalizedString.h"

#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>

namespace {

void clickOn(QWidget *view)
{
    const QPoint at(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, at, view->mapTo(view->window(), at), view->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &press);
}

} // namespace

TEST_F(TabListTest, QuotaClicksAskTheFileFirstThenLiveWithinFiveMinutes)
{
    // The quota requests the tab list has the controller run, by command type.
    QStringList requests;
    QObject::connect(&controller, &OVMainController::stepTaken, &controller, [&requests](const QString &step) {
        if (step.startsWith(QLatin1String("calQuota:")))
            requests << step.mid(int(qstrlen("calQuota:")));
    });
    // The live request runs no transfer utility here.
    env.setKey(QStringLiteral("ExecuterPathZarn"), env.root() + QStringLiteral("/no-such-utility"));
    OVTabViewController *recording = tabs();
    QDateTime now(QDate(2026, 12, 14), QTime(9, 0));
    recording->setClock([&] { return now; });
    install(Account::Storage);
    QWidget *trigger = recording->mTriggerCalcQuotaView();

    clickOn(trigger);
    now = now.addSecs(120);
    recording->showQuotaSpinner(false);
    clickOn(trigger);
    now = now.addSecs(300);
    recording->showQuotaSpinner(false);
    clickOn(trigger);
    EXPECT_EQ(requests, (QStringList{QStringLiteral("FromFile"), QString(), QStringLiteral("FromFile")}));

    // A calculation under way refuses, whatever the letter case.
    recording->showQuotaSpinner(true);
    recording->setQuotaText(QStringLiteral("CALCULATING Quota..."), QString());
    clickOn(trigger);
    EXPECT_EQ(requests.size(), 3);
}

TEST_F(TabListTest, LegacyRecalculationIsSentOnceADay)
{
    install(Account::Legacy);
    const QString requests =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::BGFilePath);
    QDir().mkpath(QFileInfo(requests).absolutePath());
    const auto sent = [&] {
        const QVariantMap file = platform::PropertyList::readDictionary(requests);
        return file.value(QStringLiteral("Users")).toList().contains(QStringLiteral("alice"));
    };
    const auto click = [&](const QString &title) {
        QFile::remove(requests);
        clicks.script = {title};
        tabs()->viewWasClicked(nullptr);
        return sent();
    };
    EXPECT_FALSE(click("Cancel")) << "Cancel sends nothing";
    EXPECT_TRUE(click("OK"));
    EXPECT_EQ(tabs()->mQuotaLable()->text(), QStringLiteral("Recalculating Quota..."));
    EXPECT_TRUE(tabs()->mIsLDBDownloadingFromServer());
    const int asked = int(questions.size());
    EXPECT_FALSE(click("OK")) << "refused while the recalculation runs";
    EXPECT_EQ(questions.size(), asked) << "without a question";

    // The quota arrives: the spinner stops and the flag clears.
    tabs()->setMIsLDBDownloadingFromServer(false);
    tabs()->showQuotaSpinner(false);
    EXPECT_FALSE(click("OK")) << "a second OK on the same day";
    tabs()->allowUserToCheckQuotaOnceInADay();
    EXPECT_TRUE(click("OK")) << "after the daily reset";

    tabs()->setMIsLDBDownloadingFromServer(false);
    tabs()->showQuotaSpinner(false);
    tabs()->allowUserToCheckQuotaOnceInADay();
    controller.setIsJobInProgress(true);
    EXPECT_FALSE(click("OK")) << "refused while a job runs";
}
