/*
 * Connects the buttons of the account panels and the remember-me boxes of two sign-in forms to
 * their actions, and carries those actions out. Preferences and the error report go to a separate
 * monitor application: if it is not running, a launch file is written and the monitor started,
 * then a distributed notification is posted either way. The account page needs a token first, so
 * showAccountSettings() sends the remembered credentials and the page opens later, when the reply
 * reaches ConnectionDidReceivedDataConnection(). mGetAccessTokenConnection links that request to
 * its reply.
 */
#include "account/LoginViewController.h"

#include "account/SSOSignInFormView.h"
#include "account/SignInFormView.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/URLRequest.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/AtomicFile.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/PropertyList.h"
#include "session/FormConnection.h"
#include "storage/operations/DataTransferRateController.h"

// The actions of the account panel and the sign-in views: the monitor's
// preferences and error report, help, the account page, remember-me and
// the bandwidth test.

namespace {

// Handed to pathForApplicationFile() to find the property list with the remembered sign-in. The
// other readers of that list use the same number, so they have to change together.
constexpr int kRememberedSignInFile = 52;

void trace(const QString &line)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(line, false);
}

// The key is looked up first, so the name that goes out is the localized string and not the key. A
// failed post is only traced and callers carry on as if it had succeeded.
void postNotification(const QString &nameKey, const QString &object)
{
    const QString name = HCLocalizedString(nameKey);
    QString error;
    if (!platform::DistributedNotificationCenter::post(name, object, {}, &error))
        trace(QStringLiteral("Distributed notification %1 not posted: %2").arg(name, error));
}

} // namespace

// Meant to run once for a given set of widgets: connect() does not look for duplicates, so a
// second call would run each action twice for one click.
void LoginViewController::wireMenuActions()
{
    AccountPanelView *panel = mAccountPanel;
    connect(panel->disconnectButton, &QPushButton::clicked, this, [this] { DisconnectAccount(); });
    connect(panel->preferences, &QPushButton::clicked, this, [this, panel] { openPreferences(panel->preferences); });
    connect(panel->sendErrorReport, &QPushButton::clicked, this, &LoginViewController::sendErrorReport);
    connect(panel->bandwidthTest, &QPushButton::clicked, this, &LoginViewController::toggleBandwithTestButton);
    connect(panel->uploadSpeed, &QPushButton::clicked, this, &LoginViewController::UploadSpeed);
    connect(panel->downloadSpeed, &QPushButton::clicked, this, &LoginViewController::DownloadSpeed);
    // Settings and help are offered on both panels, signed in or signed out, while the actions
    // above belong to the account panel alone.
    for (AccountPanelView *view : {mAccountPanel.data(), mSignedOutPanel.data()}) {
        connect(view->accountSettings, &QPushButton::clicked, this, &LoginViewController::showAccountSettings);
        connect(view->onlineHelp, &QPushButton::clicked, this, &LoginViewController::DisplayHelp);
    }
    // The box's state, so that a keyboard or a screen reader counts as a
    // click does; the form fills the boxes itself with their signals held.
    connect(mForm->rememberMe, &QCheckBox::toggled, this, [this](bool on) { rememberMe(on ? 1 : 0); });
    connect(mSSOForm->rememberMe, &QCheckBox::toggled, this, [this](bool on) { rememberMe(on ? 1 : 0); });
}

// --- The monitor application ---

bool LoginViewController::isMonitorRunning() const
{
    // A callable set in mMonitorRunning replaces the process lookup. Without one, the monitor
    // counts as running only if the console user's own processes include it.
    if (mMonitorRunning)
        return mMonitorRunning();
    return HCUtility::isApplicationRunningForUserUser(HCLocalizedString(QStringLiteral("MonitorName")),
                                                      HCUtility::currentConsoleUserName());
}

// The content tells the monitor what to do at its start; an empty string gives no special reason.
// If the write fails, the monitor is still started. Without a delegate the file is written but
// nothing is launched.
void LoginViewController::writeLaunchFileAndStartMonitor(const QString &content)
{
    // The monitor reads why it was started from this file: it is written
    // whole before the monitor starts.
    const QString path = TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("LaunchPath")));
    QString error;
    if (!platform::AtomicFile::write(path, content.toUtf8(), platform::FileAccess::Shared, &error))
        trace(QStringLiteral("Monitor launch file not written: %1").arg(error));
    if (mDelegate)
        mDelegate->launchMonitor();
}

void LoginViewController::openPreferences(QObject *sender)
{
    view();
    const bool running = isMonitorRunning();
    if (!running) {
        // Tells a preferences button on a sign-in form from the one on the account panel.
        // wireMenuActions() passes the panel's button, which matches none of the four, so the
        // launch file is then empty; a form's button writes DisablePreferencesNotification
        // instead. Only the pair belonging to the current mode, thin client or not, is compared.
        const bool proxyButton = mIsThinClient
                                     ? sender == mThinForm->preferences || sender == mThinSSOForm->preferences
                                     : sender == mForm->preferences || sender == mSSOForm->preferences;
        writeLaunchFileAndStartMonitor(proxyButton ? QStringLiteral("DisablePreferencesNotification") : QString());
    }
    // Posted whether or not the monitor was already running; a running monitor gets no launch
    // file, so this is its only signal.
    postNotification(QStringLiteral("OpenPreferencesNotification"), QString());
    closeDisconnectWindow();
}

void LoginViewController::sendErrorReport()
{
    view();
    const bool running = isMonitorRunning();
    if (!running)
        writeLaunchFileAndStartMonitor(QStringLiteral("sendErrorReport"));
    // The same notification as for the preferences; the object string is what marks it as a
    // request for the error report.
    postNotification(QStringLiteral("OpenPreferencesNotification"), QStringLiteral("sendErrorReport"));
    closeDisconnectWindow();
}

// --- Web pages ---

void LoginViewController::DisplayHelp()
{
    openPage(QStringLiteral("/help/Mac/default.htm"));
    closeDisconnectWindow();
}

void LoginViewController::onlineHelp()
{
    openPage(QStringLiteral("/help/Mac/login.htm"));
}

void LoginViewController::showAccountSettings()
{
    view();
    // The proxy check takes input while it waits: one at a time.
    if (mAccountSettingsRunning)
        return;
    mAccountSettingsRunning = true;
    // The gate can run events while it waits, and this controller may be destroyed in that time.
    // No member may be touched afterwards until self has been checked.
    const QPointer<LoginViewController> self(this);
    const Gate gate = askTrustGate();
    if (!self || gate == Gate::Gone) {
        if (self)
            mAccountSettingsRunning = false;
        return;
    }
    // Cleared as soon as the wait is over, so the flag guards the gate only and not the token
    // request that follows.
    mAccountSettingsRunning = false;
    if (gate != Gate::Open) {
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
            QStringLiteral("Proxy Failure:Failed to get token for acc settings"), true);
        closeDisconnectWindow();
        return;
    }
    const QVariantMap remembered = platform::PropertyList::readDictionary(
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(kRememberedSignInFile));
    const QString user = remembered.value(QStringLiteral("OrvaneUsername")).toString();
    // The flag decides which key holds the password: Password when isZarn is true, OrvanePassword
    // otherwise. The stored text is encrypted and has to be decrypted before it goes into the form
    // body.
    const bool storage = remembered.value(QStringLiteral("isZarn")).toBool();
    const QString password = TextExtensions::decryptedString(
        remembered.value(storage ? QStringLiteral("Password") : QStringLiteral("OrvanePassword")).toString());
    const QByteArray body = URLRequest::formBody({{QStringLiteral("uid"), user},
                                                  {QStringLiteral("pwd"), password},
                                                  {QStringLiteral("op_type"), QStringLiteral("account")}});
    QString base = HCLocalizedString(QStringLiteral("WebApplicationHostURL"));
    // The path below begins with a slash, so all trailing ones are dropped here: a base ending in
    // two slashes still gives exactly one at the join.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QUrl url(base + QStringLiteral("/orvane/desktop/getToken"));
    // Kept so that the reply can be recognised. If a second request starts before the first has
    // answered, this pointer moves on, and the earlier reply is then discarded without opening a
    // page.
    mGetAccessTokenConnection = setupConnectionForURL(url, body, QString(), url);
    closeDisconnectWindow();
}

ScriptURLConnection *LoginViewController::setupConnectionForURL(const QUrl &url, const QByteArray &body,
                                                                const QString &outputFormat, const QUrl &retryUrl)
{
    return ::startFormConnection(url, retryUrl, body, outputFormat, this, this);
}

void LoginViewController::ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection)
{
    // Only the reply to the latest token request opens a page. The pointer is cleared before the
    // reply is read, so it cannot outlive the connection released below. An empty token gives an
    // empty URL, and nothing is opened.
    if (connection && connection == mGetAccessTokenConnection) {
        mGetAccessTokenConnection = nullptr;
        const QString token = HCUtility::tokenOfTokenReply(data);
        const QUrl page = token.isEmpty() ? QUrl() : HCUtility::desktopAutoSignInPage(token, true);
        if (!page.isEmpty())
            openURL(page);
    }
    // Deleted later rather than at once, because the connection may still be on the call stack
    // while it reports to this method.
    if (connection)
        connection->deleteLater();
}

void LoginViewController::connectionFailedWithErrorConnection(const ConnectionError &, ScriptURLConnection *connection)
{
    if (connection && connection == mGetAccessTokenConnection)
        mGetAccessTokenConnection = nullptr;
    if (connection)
        connection->deleteLater();
}

// --- Form helpers ---

void LoginViewController::rememberMe(int state)
{
    view();
    if (!mDelegate)
        return;
    SignInFormView *form = currentForm();
    // The choice is passed on only when there is something to remember: the normal form needs both
    // a name and a password, whereas the single sign-on form below needs a name alone, since its
    // password comes from the server. With the fields empty, ticking the box tells the delegate
    // nothing.
    if (!form->userName->text().isEmpty() && !form->password->text().isEmpty())
        mDelegate->rememberMe(state);
    // A thin client has a window of its own for single sign-on, so its visibility is the test
    // there; otherwise the form shown inside the tabs decides.
    const bool ssoShown = mIsThinClient ? mThinSSOLoginWindow->isVisible() : isShowingSSOView();
    if (ssoShown && !currentSSOForm()->userName->text().isEmpty())
        mDelegate->rememberMe(state);
}

void LoginViewController::resetUserNameAndPasswordField()
{
    view();
    // Enabling has to come before setFocus(), which does nothing on a disabled field. The text in
    // both fields is left as it is.
    mForm->userName->setEnabled(true);
    mForm->password->setEnabled(true);
    mForm->userName->setFocus();
}

void LoginViewController::UploadSpeed()
{
    DataTransferRateController::sharedController()->getUploadTransferRate();
}

void LoginViewController::DownloadSpeed()
{
    DataTransferRateController::sharedController()->getDownloadTransferRate();
}
