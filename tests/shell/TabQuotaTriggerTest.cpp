#include "TabListFixture.h"
#include "ZarnStandIn.h"

#include "foundation/config/HCLocalizedString.h"

#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QProgressBar>

namespace {

// The quota area's busy indicator, as a user sees it turning.
bool quotaSpinnerShown(QWidget *tabList)
{
    auto *spinner = tabList->findChild<QProgressBar *>(QStringLiteral("QuotaCalculationIndicator"));
    return spinner && !spinner->isHidden();
}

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

    // Each click once the request before it has ended.
    const auto clickAndWait = [&] {
        clickOn(trigger);
        return waitForCondition([&] { return !quotaSpinnerShown(recording->view()); });
    };
    ASSERT_TRUE(clickAndWait());
    now = now.addSecs(120);
    ASSERT_TRUE(clickAndWait());
    now = now.addSecs(300);
    ASSERT_TRUE(clickAndWait());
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

// Clicks while a request of the quota area runs start no other run of the
// utility: runs may end out of order, and an older figure must not replace a
// newer one in the quota file.
TEST_F(TabListTest, QuotaClicksWhileARequestRunsStartNothing)
{
    ZarnStandIn zarn(env);
    ZarnStandIn::Run slow =
        ZarnStandIn::Run::printing({"<quota totalquota=\"1000\"\n", "usedquota=\"200\" filecount=\"7\" />\n"});
    slow.pauseMs = 400;
    zarn.script({slow});
    install(Account::Storage);
    OVTabViewController *tabList = tabs();
    QWidget *trigger = tabList->mTriggerCalcQuotaView();

    for (int click = 0; click < 3; ++click)
        clickOn(trigger);
    ASSERT_TRUE(waitForCondition([&] { return !zarn.received().isEmpty(); }));
    ASSERT_TRUE(waitForCondition([&] { return !quotaSpinnerShown(tabList->view()); }));
    EXPECT_EQ(zarn.received().size(), 1);

    // Once it has answered, a click asks again, once.
    clickOn(trigger);
    EXPECT_TRUE(quotaSpinnerShown(tabList->view()));
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() >= 2; }));
    ASSERT_TRUE(waitForCondition([&] { return !quotaSpinnerShown(tabList->view()); }));
    EXPECT_EQ(zarn.received().size(), 2);
}
