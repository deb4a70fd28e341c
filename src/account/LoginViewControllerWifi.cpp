/*
 * Steers a failed sign-in into setting up the backup device when that device is the default
 * gateway and the web site does not answer. Control passes by callbacks from that test to the
 * device's credential check, a network scan, the two joins and a repeated account sign-in. Members
 * hold the state between these steps: the check counter, the scan flag, the router password and
 * mRouterAuth. The status label counts as state too, because connectNetwork reads its text to
 * learn how the last join ended.
 */
#include "account/LoginViewController.h"

#include "account/SignInTabs.h"
#include "account/WifiDeviceViews.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/NetworkManagerPool.h"
#include "foundation/net/RequestAttempt.h"
#include "foundation/net/URLRequest.h"
#include "session/OVWifi.h"
#include "session/WifiDeviceConversation.h"

#include <QFont>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>
#include <QUrl>

// A sign-in that fails while this computer sits behind the Wi-Fi backup
// device without internet access is the device asking to be set up: the
// user signs in to the device, chooses the home network for it, and this
// computer follows the device onto that network and signs in again. Every
// request to the device and every scan or join answers later; the views
// wait with their indicators meanwhile.

namespace {

void trace(const QString &line)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(line, false);
}

QString adminName()
{
    return HCLocalizedString(QStringLiteral("WifiBackupDeviceAdminName"));
}

// The device's address may carry a port for its requests; the router is
// compared by the host alone.
QString deviceHost()
{
    const QString address = HCLocalizedString(QStringLiteral("WifiBackupDeviceAddress"));
    // Without the scheme in front, QUrl would take "box" in "box:8080" for a scheme. With it the
    // result is the host "box"; text that cannot be parsed or has no host is returned unchanged.
    const QUrl url(QStringLiteral("http://") + address);
    return url.isValid() && !url.host().isEmpty() ? url.host() : address;
}

// An empty text hides the label, which is how callers clear an earlier message.
void setStatus(QLabel *label, const QString &text, const QColor &colour)
{
    label->setText(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    label->setVisible(!text.isEmpty());
}

} // namespace

void LoginViewController::setWifi(OVWifi *wifi)
{
    mWifi = wifi;
}

// A controller given through setWifi wins over the delegate's. The result can be null, so callers
// test it.
OVWifi *LoginViewController::wifi() const
{
    if (mWifi)
        return mWifi;
    return mDelegate ? mDelegate->wifiController() : nullptr;
}

// True means the site answered with success, false that it did not or its address is unusable, and
// no value that the wait itself was ended. No member is touched after the wait, because this
// controller may be destroyed during it.
std::optional<bool> LoginViewController::netconnectivity()
{
    const QUrl home(HCLocalizedString(QStringLiteral("WebApplicationHostURL")));
    if (!home.isValid() || home.scheme().isEmpty())
        return false;
    URLRequest request;
    request.url = home;
    request.method = "HEAD";
    // The public site: the system's certificates, no credentials.
    const RequestAttempt::Result result = RequestAttempt::runSynchronously(
        NetworkManagerPool::fresh(RequestAttempt::proxyFor(home, std::nullopt, std::nullopt, QString())), request,
        QSslConfiguration::defaultConfiguration(), QStringLiteral("web site check"), RequestAttempt::Wait::TakesInput);
    if (result.error.waitEnded)
        return std::nullopt;
    return result.succeeded();
}

// The local tests come first and the slow web request last. No leaves the failure to the normal
// handling, Yes means the device check has been started and its answer picks the view, and Ended
// means there is no verdict because the controller is gone or the wait was broken off.
LoginViewController::Takeover LoginViewController::wifiDeviceTakesOverFailure()
{
    if (mIsThinClient)
        return Takeover::No;
    OVWifi *interface = wifi();
    if (!interface || !interface->isWifiDeviceExists())
        return Takeover::No;
    const QString gateway = interface->getdefaultgateway();
    if (gateway.isEmpty() || gateway != deviceHost())
        return Takeover::No;
    // Only behind the device is the web site asked. The window takes input
    // meanwhile: no other sign-in starts until the failure is told.
    QList<QPointer<QWidget>> paused;
    for (SignInFormView *form : forms())
        paused << form->loginButton << form->ssoButton << form->googleSignIn;
    for (SSOSignInFormView *form : ssoForms())
        paused << form->loginButton;
    for (const QPointer<QWidget> &control : paused)
        control->setEnabled(false);
    // The window may be closed during the wait and this object deleted with it. So self is tested
    // before a member is used again, and each control through its own QPointer.
    const QPointer<LoginViewController> self(this);
    const std::optional<bool> answering = netconnectivity();
    if (!self || !answering)
        return Takeover::Ended;
    for (const QPointer<QWidget> &control : paused) {
        if (control)
            control->setEnabled(true);
    }
    if (*answering)
        return Takeover::No;

    // The device decides later which of its views comes: its factory
    // sign-in accepted goes straight to the networks.
    view();
    wifiDefaultAuthentication(adminName(), QString(), [this](bool accepted) {
        // This answer replaces any check the device sign-in was waiting for.
        setWifiSignInBusy(false);
        if (!accepted) {
            showInLoginBox(mWifiLoginView);
            trace(QStringLiteral("Login:login validation failure set wifilogin view"));
            return;
        }
        mAvailableNetworksView->routerPwdButton->clear();
        setStatus(mAvailableNetworksView->indicatorTextfield, QString(), Qt::black);
        showInLoginBox(mAvailableNetworksView);
        trace(QStringLiteral("Login:login validation failure set available newtwork view"));
        scanWifiNetwork();
    });
    return Takeover::Yes;
}

// Without a controller, done gets false before this method returns; otherwise it runs with the
// device's answer. A dropped answer never calls its done, so whatever the earlier caller left busy
// must be undone by the newer one.
void LoginViewController::wifiDefaultAuthentication(const QString &userName, const QString &password,
                                                    std::function<void(bool accepted)> done)
{
    view();
    mWifiLoginView->wifiErrorLabel->clear();
    OVWifi *interface = wifi();
    if (!interface) {
        done(false);
        return;
    }
    // Only the latest check counts: an older answer is dropped.
    const quint64 check = ++mWifiCheck;
    QPointer<LoginViewController> guard(this);
    // With check 1 still open, a second call raises mWifiCheck to 2. Answer 1 then no longer
    // matches and is ignored, while answer 2 gets through. The guard is tested first because the
    // counter lives in the controller.
    interface->checkDeviceCredentials(userName, password, [guard, check, done](bool accepted) {
        if (guard && guard->mWifiCheck == check)
            done(accepted);
    });
}

void LoginViewController::displayErrorMessage(const QString &message, QLabel *label)
{
    label->setText(message);
    label->setToolTip(message);
    QFont font = label->font();
    font.setPointSizeF(12);
    label->setFont(font);
    setStatus(label, message, Qt::red);
}

void LoginViewController::setWifiSignInBusy(bool busy)
{
    mWifiLoginView->signInButton->setEnabled(!busy);
    mWifiLoginView->progress->setVisible(busy);
}

// Empty fields are refused before any request. Busy is set before the check starts because done
// may run at once, and setting it afterwards would leave the button disabled.
void LoginViewController::connectToWifiDevice()
{
    view();
    WifiDeviceSignInView *form = mWifiLoginView;
    const QString user = form->wifiUserName->text();
    const QString password = form->wifiPassword->text();
    if (user.isEmpty()) {
        displayErrorMessage(HCLocalizedString(QStringLiteral("Username/password cannot be empty")), form->wifiErrorLabel);
        return;
    }
    if (password.isEmpty()) {
        displayErrorMessage(HCLocalizedString(QStringLiteral("Password cannot be empty")), form->wifiErrorLabel);
        return;
    }
    setWifiSignInBusy(true);
    const auto ended = [this](bool accepted) {
        setWifiSignInBusy(false);
        if (accepted)
            wifiDeviceAuthentication();
        else
            displayErrorMessage(HCLocalizedString(QStringLiteral("Invalid username/password")), mWifiLoginView->wifiErrorLabel);
    };
    // The factory administrator must pass twice in a row.
    if (user != adminName()) {
        wifiDefaultAuthentication(user, password, ended);
        return;
    }
    // The second check starts inside the first one's answer, so it takes a new counter value and
    // is again the latest. Busy lasts through both, as ended runs only on a refusal or after the
    // second answer.
    wifiDefaultAuthentication(user, password, [this, user, password, ended](bool accepted) {
        if (!accepted)
            ended(false);
        else
            wifiDefaultAuthentication(user, password, ended);
    });
}

void LoginViewController::wifiDeviceAuthentication()
{
    view();
    hideFloatingWindow();
    mThinLoginWindow->hide();
    mAvailableNetworksView->routerPwdButton->clear();
    setStatus(mAvailableNetworksView->indicatorTextfield, QString(), Qt::black);
    showInLoginBox(mAvailableNetworksView);
    trace(QStringLiteral("Login:wifi authentication network view"));
    scanWifiNetwork();
}

void LoginViewController::setNetworkControlsEnabled(bool enabled)
{
    AvailableNetworksView *networks = mAvailableNetworksView;
    for (QPushButton *button : {networks->refreshButton, networks->connectButton, networks->wifiCancelButton,
                                networks->wifiNewDriveUserButton})
        button->setEnabled(enabled);
}

void LoginViewController::setNetworksBusy(bool busy)
{
    setNetworkControlsEnabled(!busy);
    mAvailableNetworksView->refreshIndicator->setVisible(busy);
}

// The answer arrives by signal and ends in showNetworks, which lifts the busy state. Without a
// controller an empty list goes the same way, so the view does not stay locked.
void LoginViewController::scanWifiNetwork()
{
    view();
    OVWifi *interface = wifi();
    setNetworksBusy(true);
    if (!interface) {
        showNetworks({});
        return;
    }
    // Another scan of the same interface (the local backup view's) is not
    // this view's answer: only one asked for here is taken.
    if (mScanSource != interface) {
        disconnect(mScanConnection);
        mScanSource = interface;
        mScanConnection = connect(interface, &OVWifi::networksScanned, this, [this](const QList<QVariantMap> &found) {
            if (!mWaitingForScan)
                return;
            mWaitingForScan = false;
            QVariantList networks;
            for (const QVariantMap &network : found)
                networks << network;
            showNetworks(networks);
        });
    }
    // Raised before the request, so an answer that comes during the call is still accepted. The
    // first answer lowers it, and later ones are ignored until the next request.
    mWaitingForScan = true;
    interface->scanWifiNetwork();
}

void LoginViewController::showNetworks(const QVariantList &networks)
{
    AvailableNetworksView *view = mAvailableNetworksView;
    mNetworksDetails = networks;
    view->networks->setNetworks(networks);
    if (!networks.isEmpty())
        view->networkTableView->selectRow(0);
    // Must come before the empty case: it enables all four buttons, and connect is then disabled
    // again because there is nothing to join. In the other order connect would end up enabled.
    setNetworksBusy(false);
    if (networks.isEmpty()) {
        setStatus(view->indicatorTextfield, HCLocalizedString(QStringLiteral("No Available Wi-Fi networks")), Qt::red);
        view->connectButton->setEnabled(false);
    }
}

// The scan is queued, so it starts once this handler has returned to the event loop. The buttons
// are disabled right away to stop a second press in between.
void LoginViewController::refeshNetworkTable()
{
    view();
    setNetworkControlsEnabled(false);
    mWifiLoginView->wifiPassword->clear();
    setStatus(mAvailableNetworksView->indicatorTextfield, QString(), Qt::black);
    QMetaObject::invokeMethod(this, &LoginViewController::scanWifiNetwork, Qt::QueuedConnection);
}

// Decides whether the join starts directly or the device credentials must pass again first. An
// empty password field keeps the one from an earlier attempt, since clearing the field does not
// clear mRouterPassword.
void LoginViewController::connectNetwork()
{
    view();
    AvailableNetworksView *networks = mAvailableNetworksView;
    if (!networks->routerPwdButton->text().isEmpty())
        mRouterPassword = networks->routerPwdButton->text();
    // The label text tells why the last join failed, so the key here must match the one
    // connectWifiNetwork hands to endJoin. After "Could not join the selected Wi-Fi network." the
    // texts differ and the join is tried at once.
    const bool failedBefore = !mRouterAuth
                              && networks->indicatorTextfield->text()
                                     == HCLocalizedString(QStringLiteral("Authentication failed"));
    if (!failedBefore) {
        connectWifiNetwork();
        return;
    }
    // The device refused the last join: its credentials are checked again.
    const QString typed = mWifiLoginView->wifiUserName->text();
    setNetworksBusy(true);
    wifiDefaultAuthentication(typed.isEmpty() ? adminName() : typed, mWifiLoginView->wifiPassword->text(),
                              [this](bool accepted) {
                                  setNetworksBusy(false);
                                  if (accepted) {
                                      connectWifiNetwork();
                                      return;
                                  }
                                  showInLoginBox(mWifiLoginView);
                                  trace(QStringLiteral("Login:connect network wifiview"));
                              });
}

// Each step is started by the answer to the one before: the device is told to join, its client
// state is read, this computer joins, and the account signs in. A failure before the sign-in goes
// to endJoin, which lifts the busy state set here.
void LoginViewController::connectWifiNetwork()
{
    view();
    AvailableNetworksView *networks = mAvailableNetworksView;
    setNetworksBusy(true);
    setStatus(networks->indicatorTextfield, HCLocalizedString(QStringLiteral("Connecting...")), Qt::black);
    const QVariantMap chosen = networks->chosenNetwork();
    const QString ssid = chosen.value(QStringLiteral("network")).toString();
    const QString bssid = chosen.value(QStringLiteral("macid")).toString();

    if (mWifiConversation)
        mWifiConversation->deleteLater();
    mWifiConversation = new WifiDeviceConversation(QString(), this);
    QPointer<WifiDeviceConversation> conversation = mWifiConversation;
    // A function in mWifiPause replaces the timer. The default passes this as context, so a step
    // still waiting is dropped when the controller is destroyed.
    WifiPause pause = mWifiPause ? mWifiPause : WifiPause([this](int milliseconds, std::function<void()> next) {
        QTimer::singleShot(milliseconds, this, std::move(next));
    });
    const bool sent = conversation->joinNetwork(ssid, bssid, mRouterPassword, pause, [this, conversation, ssid, bssid] {
        if (!conversation)
            return;
        conversation->readClientState([this, ssid, bssid](const QMap<QString, QString> &state) {
            // The state is keyed by network name. If "Home" was chosen and the map holds "Home",
            // the device has joined; if the key is absent, the join counts as refused and the text
            // set here makes connectNetwork check the credentials next time.
            if (!state.contains(ssid)) {
                endJoin(HCLocalizedString(QStringLiteral("Authentication failed")));
                return;
            }
            // The device is on the home network: this computer follows it.
            OVWifi *interface = wifi();
            if (!interface) {
                endJoin(HCLocalizedString(QStringLiteral("Could not join the selected Wi-Fi network.")));
                return;
            }
            QPointer<LoginViewController> guard(this);
            interface->joinWifiNetwork(ssid, bssid, mRouterPassword, [guard](bool joined) {
                if (!guard)
                    return;
                if (!joined)
                    guard->endJoin(HCLocalizedString(QStringLiteral("Could not join the selected Wi-Fi network.")));
                else
                    guard->signInAfterJoin();
            });
        });
    });
    if (!sent)
        endJoin(HCLocalizedString(QStringLiteral("Could not join the selected Wi-Fi network.")));
}

// Clearing mRouterAuth and showing the failure text together are what connectNetwork tests on the
// next press. The buttons come back so the user can try again.
void LoginViewController::endJoin(const QString &failure)
{
    AvailableNetworksView *networks = mAvailableNetworksView;
    if (mWifiConversation)
        mWifiConversation->deleteLater();
    mRouterAuth = false;
    setNetworksBusy(false);
    setStatus(networks->indicatorTextfield, failure, Qt::red);
}

// With mRouterAuth set, a leftover status text cannot send connectNetwork into another credential
// check. mIsSSOUser picks which kind of sign-in is repeated, and the network view is then reset
// for a later visit.
void LoginViewController::signInAfterJoin()
{
    if (mWifiConversation)
        mWifiConversation->deleteLater();
    mRouterAuth = true;
    AvailableNetworksView *networks = mAvailableNetworksView;
    if (mIsSSOUser) {
        showSSOLoginView(true);
        performSSOLogin();
    } else {
        showInLoginBox(mNewLoginView());
        trace(QStringLiteral("Login:connect network login view"));
        performLogin();
    }
    setStatus(networks->indicatorTextfield, QString(), Qt::black);
    setNetworksBusy(false);
}
