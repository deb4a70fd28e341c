// The quota in the tab area: the label table, the level bar, the store
// update and the quota-exceeded alert, driven through the callbacks of the
// quota requests.

#include "QuotaTestSupport.h"

#include "ZarnStandIn.h"
#include "account/AdoptModalRunner.h"
#include "restore/RemoteViewController.h"
#include "ui/OVLevelIndicator.h"
#include "storage/operations/ZarnQuotaCalculation.h"
#include "storage/operations/ZarnQuotaController.h"

#include <QApplication>
#include <QMouseEvent>

namespace {

// Builds the reply as the callbacks take it, with figures as decimal strings of whole bytes; a
// fraction of a byte is cut off. The file count is the same for every test.
QVariantMap result(double used, double total)
{
    return {{QStringLiteral("usedquota"), QString::number(qint64(used))},
            {QStringLiteral("totalquota"), QString::number(qint64(total))},
            {QStringLiteral("filecount"), QStringLiteral("3")}};
}

} // namespace

// Feeds finished results straight into the tab callback, so that most tests need no run of the
// utility. The command type matters: an empty one stands for an ordinary request, while FromFile
// changes which total is used.
class QuotaDisplayTest : public QuotaTest {
protected:
    // A finished utility request of this command type.
    void utilityResult(const QVariantMap &output, const QString &commandType = QString())
    {
        // The request is created with the tabs as its parent and is not deleted here.
        auto *request = new ZarnQuotaController(tabs);
        request->setCommandType(commandType);
        tabs->ZarnQuotaCalculationDidFinishSuccessfullyWithOutput(request, output);
    }
};

TEST_F(QuotaDisplayTest, LabelByPlanSubAccountAndFigures)
{
    // One row per wording. Label and tooltip are held apart because they differ when a plan
    // without a shown total has nothing used yet: the label says it is calculating while the
    // tooltip already gives the used space.
    struct Case {
        const char *name;
        QString plan;
        bool subAccount;
        double used;
        double total;
        QString label;
        QString tooltip;
    };
    const QString usedOf = QStringLiteral("%1 of %2 used");
    const QList<Case> cases = {
        {"nothing used", QString(), false, 0, 5 * kGB, "Quota: " + sizeText(5 * kGB), "Quota: " + sizeText(5 * kGB)},
        {"no total", QString(), false, kGB, 0, "Quota: " + sizeText(0), "Quota: " + sizeText(0)},
        {"used of total", QString(), false, kGB, 5 * kGB, usedOf.arg(sizeText(kGB), sizeText(5 * kGB)),
         usedOf.arg(sizeText(kGB), sizeText(5 * kGB))},
        {"unlimited, nothing used", QStringLiteral("Unlimited"), false, 0, 5 * kGB, "Calculating Quota...",
         "Used space: " + sizeText(0)},
        {"mobile only", QStringLiteral("MobileOnly"), false, kGB, 5 * kGB, "Used space: " + sizeText(kGB),
         "Used space: " + sizeText(kGB)},
        {"sub-account, nothing used", QString(), true, 0, 5 * kGB, "Calculating Quota...", "Used space: " + sizeText(0)},
        {"sub-account", QString(), true, 2 * kGB, 5 * kGB, "Used space: " + sizeText(2 * kGB),
         "Used space: " + sizeText(2 * kGB)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The user object is shared, so both settings are written for every row; otherwise the
        // plan of one row would leak into the next.
        User::sharedUser()->setMAccountPlanType(c.plan);
        User::sharedUser()->setMIsSubAccount(c.subAccount);
        // The spinner is switched on first, so that finding it hidden below shows that the result
        // took it away.
        tabs->showQuotaSpinner(true);
        utilityResult(result(c.used, c.total));
        EXPECT_EQ(label(), c.label);
        EXPECT_EQ(tooltip(), c.tooltip);
        EXPECT_FALSE(spinnerShown());
    }
}

TEST_F(QuotaDisplayTest, ResultIsStoredAndLevelled)
{
    utilityResult(result(kGB, 5 * kGB));
    // 1 GB of 5 GB is 20 percent.
    EXPECT_EQ(levels, QList<long>{20});
    // The stored texts are in megabytes with six decimals, total before used: 5 GB becomes
    // 5120.000000 and 1 GB becomes 1024.000000.
    EXPECT_EQ(storedQuotaTexts(), (QStringList{QStringLiteral("5120.000000"), QStringLiteral("1024.000000")}));
    EXPECT_EQ(tabs->mTotalQuota(), QString::number(qint64(5 * kGB)));
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(QuotaDisplayTest, OverQuotaAlertsOncePerSession)
{
    utilityResult(result(5.5 * kGB, 5 * kGB));
    // 5.5 of 5 GB is 110 percent. The level is passed on uncapped, and only the bar limits it to
    // 100.
    EXPECT_EQ(levels, QList<long>{110});
    // The bar itself shows a full bar.
    EXPECT_EQ(tabs->mQuotaProgressIndicator()->percentage(), 100u);
    // An assertion rather than an expectation, because first() on an empty list is not allowed.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions.first().startsWith(QStringLiteral("You have utilized the allocated storage space.")));
    EXPECT_EQ(upgrades(), 0);
    utilityResult(result(6 * kGB, 5 * kGB));
    // The second result is over quota as well, yet the count stays at 1: the first alert used up
    // the one for this session.
    EXPECT_EQ(questions.size(), 1);

    // A new session asks again; the default button upgrades.
    main.setshouldDisplayQuotaMessageOnce(true);
    clicks.script = {"Upgrade"};
    // Something used and no total at all counts as full.
    utilityResult(result(kGB, 0));
    // With a total of zero there is no ratio to take, so the level is set to 100 and raises the
    // alert like any other full quota.
    EXPECT_EQ(levels.last(), 100);
    EXPECT_EQ(questions.size(), 2);
    // The upgrade may start only after the event loop has run, so the count is waited for.
    EXPECT_TRUE(waitForCondition([this] { return upgrades() == 1; })) << upgrades();
}

TEST_F(QuotaDisplayTest, OverQuotaAlertClosesTheNewDeviceNoticeFirst)
{
    // Windows of the adopt flow as the application's runner would show them.
    // It outlives the restore view, which may close its windows as it goes.
    static struct Runner : AdoptModalRunner {
        // Points at the list that also collects the questions, so one list shows the order of
        // both. Null means that nothing is logged.
        QStringList *log = nullptr;
        void runModal(AdoptWindow) override {}
        void close(AdoptWindow window) override
        {
            // Closing may still be asked after the test body has ended, so the pointer is checked
            // before use; other windows of the flow are not logged.
            if (log && window == AdoptWindow::CreateSuccess)
                log->append(QStringLiteral("notice closed"));
        }
    } runner;
    runner.log = &questions;
    auto *remote = new RemoteViewController;
    main.setMRemoteViewController(remote);
    remote->setAdoptModalRunner(&runner);
    // Brings up the success notice that the over-quota alert has to close.
    remote->showSuccessFailureBucketCreated(true, QStringLiteral("Desk"));

    utilityResult(result(6 * kGB, 5 * kGB));
    // Exactly two entries are expected, the closing and then the question. The reverse order would
    // mean that the alert came up while the notice was still open.
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions.first(), QStringLiteral("notice closed"));
    EXPECT_TRUE(questions.last().startsWith(QStringLiteral("You have utilized the allocated storage space.")));
    // The runner is static but the list belongs to the fixture, so the link is cut before the
    // fixture is destroyed; a later close would otherwise write into a dead list.
    runner.log = nullptr;
}

TEST_F(QuotaDisplayTest, NoAlertForSubAccountsPersonalOrBusinessPlans)
{
    // Each row has a single reason for silence. The sub-account is recognised here by the account
    // type file, not by the flag on the user that the label test sets.
    struct Case {
        const char *name;
        QByteArray plan;
        QByteArray accountType;
        bool businessUser;
    };
    const QList<Case> cases = {
        {"sub-account", {}, "true", false},
        {"personal plan", "Personal", {}, false},
        {"business plan", "Business", {}, false},
        {"paid plan", "PAID", {}, false},
        {"business account", {}, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both files and the business flag are written for every row, empty values included, so
        // that the reason of the row before does not carry over.
        writeAccountFile(QStringLiteral("PlanFilePath"), c.plan);
        writeAccountFile(QStringLiteral("AccountTypeFilePath"), c.accountType);
        User::sharedUser()->setIsBusinessUser(c.businessUser);
        // Allows the alert anew for each row, so that silence comes from the account and not from
        // an alert already spent.
        main.setshouldDisplayQuotaMessageOnce(true);
        utilityResult(result(6 * kGB, 5 * kGB));
        // 6 of 5 GB is 120 percent; seeing that level proves that the result was handled and only
        // the question was left out.
        EXPECT_EQ(levels.last(), 120);
        EXPECT_TRUE(questions.isEmpty());
    }
}

TEST_F(QuotaDisplayTest, ThinClientPostsTheNoticeInsteadOfAsking)
{
    main.setIsThinClient(true);
    utilityResult(result(6 * kGB, 5 * kGB));
    // The notice follows after a delay (shortened to nothing here).
    EXPECT_TRUE(notices.isEmpty());
    // The wait lets the delayed notice arrive. The check before it needs the list still empty
    // right after the callback returns.
    ASSERT_TRUE(waitForCondition([this] { return !notices.isEmpty(); }));
    EXPECT_EQ(notices, QStringList{QStringLiteral("QuotaExceededForUser")});
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(QuotaDisplayTest, QuotaFromFileKeepsTheTotalOfTheSignInReply)
{
    tabs->setMTotalQuota(QString::number(qint64(5 * kGB)));
    // The total of 999 in this reply must be ignored. The total set above gives 1 of 5 GB, hence
    // 20 percent; 999 bytes would push the level far beyond 100 and overwrite the total.
    utilityResult(result(kGB, 999), QStringLiteral("FromFile"));
    EXPECT_EQ(label(), QStringLiteral("%1 of %2 used").arg(sizeText(kGB), sizeText(5 * kGB)));
    EXPECT_EQ(tabs->mTotalQuota(), QString::number(qint64(5 * kGB)));
    EXPECT_EQ(levels, QList<long>{20});
}

TEST_F(QuotaDisplayTest, PrivateCloudResultAndFailure)
{
    // This callback shows the used space alone, even on a plan that would otherwise read used of
    // total, but stores both figures: 10240 and 2048 megabytes.
    tabs->ZarnRestQuotaCalculationDidFinishSuccessfullyWithOutput(result(2 * kGB, 10 * kGB));
    EXPECT_EQ(label(), "Used space: " + sizeText(2 * kGB));
    EXPECT_EQ(storedQuotaTexts(), (QStringList{QStringLiteral("10240.000000"), QStringLiteral("2048.000000")}));
    // The bar keeps its level.
    EXPECT_TRUE(levels.isEmpty());

    // A failure shows the stored used size.
    tabs->setQuotaText(QString(), QString());
    // The label was blanked just before, so the 2 GB it shows now can only come from the figure
    // stored by the success above.
    tabs->ZarnRestQuotaCalculationDidFailWithError(ZarnQuotaCalculation::kFailureText, nullptr);
    EXPECT_EQ(label(), "Used space: " + sizeText(2 * kGB));
    // Without a quota file the label stays as it was.
    QFile::remove(applicationFile(ApplicationFile::UserDetailsPath));
    // A marker text, neither empty nor a quota wording, makes any rewrite of the label noticeable.
    tabs->setQuotaText(QStringLiteral("before"), QString());
    tabs->ZarnRestQuotaCalculationDidFailWithError(ZarnQuotaCalculation::kFailureText, nullptr);
    EXPECT_EQ(label(), QStringLiteral("before"));
}

// Goes through the whole recovery: the failure turns the label into a link and drops the request,
// then a press on that link starts a new request whose reply fills the label again.
TEST_F(QuotaDisplayTest, FailedUtilityRequestOffersAClickThatAsksAgain)
{
    ZarnStandIn zarn(env);
    // One scripted run, reporting 1 GB used of 5 GB in bytes.
    zarn.script({ZarnStandIn::Run::printing({"<quota totalquota=\"5368709120\" usedquota=\"1073741824\" filecount=\"7\" />\n"})});
    // The guarded pointer turns null when the request is deleted, which makes the release
    // observable without touching freed memory.
    const QPointer<ZarnQuotaController> failed = new ZarnQuotaController(tabs);
    tabs->ZarnQuotaCalculationDidFailWithError(QStringLiteral("an error"), failed);
    EXPECT_TRUE(label().contains(QStringLiteral(">Click to calculate used quota</a>")));
    EXPECT_EQ(tooltip(), QStringLiteral("Click to calculate used quota"));
    EXPECT_FALSE(spinnerShown());
    // The failed request is let go (its deletion, asked outside an event
    // handler, waits for an explicit flush).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Deferred deletion does not happen within the callback, so this holds only after the flush
    // above.
    EXPECT_TRUE(failed.isNull());

    // A press on the link is a click on the quota area: the first in five
    // minutes asks the utility's quota file.
    tabs->setMTotalQuota(QStringLiteral("5368709120"));
    QLabel *link = tabs->mQuotaLable();
    const QPoint at(2, 2);
    // The press carries the same point in label, window and screen coordinates, as a real one
    // would.
    QMouseEvent press(QEvent::MouseButtonPress, at, link->mapTo(link->window(), at), link->mapToGlobal(at),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(link, &press);
    // The level arrives with the reply of the utility, so a first entry marks the request as
    // finished and the checks below can rely on it.
    ASSERT_TRUE(waitForCondition([this] { return !levels.isEmpty(); }));
    // Exactly one run, so the click did not start the utility twice; this also guards the first()
    // that follows.
    ASSERT_EQ(zarn.received().size(), 1);
    EXPECT_TRUE(zarn.received().first().effectiveArguments().contains(QStringLiteral("--quota-fromfile")));
    EXPECT_EQ(label(), QStringLiteral("%1 of %2 used").arg(sizeText(kGB), sizeText(5 * kGB)));
    // The request is released once it has told its result.
    EXPECT_TRUE(waitForCondition([this] { return tabs->findChildren<ZarnQuotaController *>().isEmpty(); }));
}
