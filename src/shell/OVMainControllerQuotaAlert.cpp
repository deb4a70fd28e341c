// The quota-exceeded alert with the plan tests it uses, and the upgrade
// page that a token reply opens.

#include "shell/OVMainController.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/rules/AlertPanelRules.h"
#include "restore/RemoteViewController.h"
#include "session/SessionValues.h"

#include <QDesktopServices>
#include <QFile>

namespace {

constexpr int kThinClientNoticeDelayMs = 6000;

// An account file read as UTF-8 text; null when it cannot be read.
QString accountFileText(const QString &key)
{
    QFile file(SessionValues::keyPath(key, User::sharedUser()->UserName()));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

void OVMainController::displayQuotaExceedMessage()
{
    // This branch comes before the once-only flag and the plan tests, so on a thin client each
    // call posts its own notification, whatever the plan.
    if (mState.isThinClient) {
        // The thin client's own window tells the user.
        afterDelay(kThinClientNoticeDelayMs,
                   [this] { postDistributedNotification(QStringLiteral("QuotaExceededForUser")); });
        return;
    }
    // The flag is tested first, so the account files are read only while the alert is still due.
    // Leaving because of the plan keeps the flag set, and a later call tests the plan again.
    if (!mState.shouldDisplayQuotaMessageOnce || isPeronalUser() || isBusinessUser())
        return;
    // Cleared before the question is asked, so a second call made while the alert is open returns
    // above.
    mState.shouldDisplayQuotaMessageOnce = false;
    // The new-device notice would sit under the alert.
    if (mRemoteView)
        mRemoteView->createBucketShowSuccessAccepted();
    const qint64 answer = askUser(
        HCLocalizedString(QStringLiteral(
            "You have utilized the allocated storage space. For further backups, upgrade your account.")),
        {HCLocalizedString(QStringLiteral("Upgrade")), HCLocalizedString(QStringLiteral("Continue"))});
    if (answer == AlertAnswer::kFirstButton)
        upgrade();
}

// An unreadable plan file gives a null text, which equals no plan name, so such an account counts
// as not personal.
bool OVMainController::isPeronalUser() const
{
    return accountFileText(QStringLiteral("PlanFilePath")) == QLatin1String("Personal");
}

// The account type file is read only when the plan is neither "Business" nor "PAID". A text of
// "true" there makes the account count as business whatever its plan.
bool OVMainController::isBusinessUser() const
{
    const QString plan = accountFileText(QStringLiteral("PlanFilePath"));
    return plan == QLatin1String("Business") || plan == QLatin1String("PAID")
        || accountFileText(QStringLiteral("AccountTypeFilePath")) == QLatin1String("true");
}

void OVMainController::postDistributedNotification(const QString &nameKey)
{
    SessionValues::postNotification(HCLocalizedString(nameKey));
}

void OVMainController::upgradeTokenReplyReceived(const QByteArray &data)
{
    // A reply that yields no token opens nothing and shows no message.
    const QString token = HCUtility::tokenOfTokenReply(data);
    if (token.isEmpty())
        return;
    const QUrl page = HCUtility::desktopAutoSignInPage(token, User::sharedUser()->isZarnUser());
    if (page.isValid() && !page.isEmpty())
        openPage(page);
}

void OVMainController::openPage(const QUrl &page)
{
    // A page opener, when one is set, takes the page in place of the desktop's default handler.
    if (mPageOpener)
        mPageOpener(page);
    else
        QDesktopServices::openUrl(page);
}
