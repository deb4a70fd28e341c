// The device operations of the restore view: the device check, creating
// and adopting a device, and the adopt window's result windows. The logic
// lives in src/account; this file answers its questions from the restore
// view and the session, and passes the requests meant for the views around
// it (the sign-in controller among them) to the shell as signals.

#include "restore/RemoteViewControllerAdopt.h"

#include "account/AdoptAnotherComputerViewController.h"
#include "account/OVDeviceController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/OVSupportFileManager.h"
#include "restore/RemoteViewController.h"
#include "session/DaemonClient.h"
#include "session/Session.h"
#include "session/SessionState.h"

#include <QFileInfo>

#include <utility>

// --- RemoteViewController's device members ---

RemoteViewControllerAdopt *RemoteViewController::adoptHost()
{
    // Created on first use, so every device member below can be called first and still find a
    // host. Later calls return the same object.
    if (!mAdoptHost)
        mAdoptHost = new RemoteViewControllerAdopt(this);
    return mAdoptHost;
}

OVDeviceController *RemoteViewController::deviceController()
{
    // Getting the controller also creates the host, since the controller is constructed with it.
    // The host reaches back through mView->deviceController(), so the two are tied together by
    // these two lazy getters.
    if (!mDeviceController) {
        mDeviceController = new OVDeviceController(adoptHost(), this);
        // The adopt window can finish while a create or adopt is still running, and
        // releaseAdoptWindowIfDone() then leaves it alone. The end of the operation is the second
        // chance to release it.
        connect(mDeviceController, &OVDeviceController::deviceOperationEnded, this,
                [this] { adoptHost()->releaseAdoptWindowIfDone(); });
        // The exchange stands first in the condition, so the waiting press is used up by whichever
        // check ends next. If that check reports false, the flag is cleared and no calendar opens;
        // a later check that reports true does not bring the old press back.
        connect(mDeviceController, &OVDeviceController::checkEnded, this, [this](bool found) {
            // A View Snapshots press that waited for the check acts now,
            // unless the computer is still to be adopted.
            if (std::exchange(mCalendarAfterDeviceCheck, false) && found && !mIsSnapShotForDedup
                && !mIsLocalDiskRestoreFlag)
                addCalendarView();
        });
    }
    return mDeviceController;
}

// A window is handed the host's runner while it is being created, so set the runner before the
// first adopt window is needed.
void RemoteViewController::setAdoptModalRunner(AdoptModalRunner *runner)
{
    adoptHost()->setModalRunner(runner);
}

void RemoteViewController::createBucketShowSuccessAccepted()
{
    // Asks for the window without creating it: if none is open there is no success window to hide,
    // and the call does nothing.
    if (AdoptAnotherComputerViewController *window = adoptHost()->adoptWindow(false))
        window->flow().hideCreateBucketSuccessWindow();
}

// May return null. Callers get the window only while one exists, and must not keep the pointer,
// because the host releases the window by itself.
AdoptAnotherComputerViewController *RemoteViewController::mAdoptCompViewController()
{
    return adoptHost()->adoptWindow(false);
}

// The flag is only ever raised here. A check with isLoginTime false leaves an earlier true in
// place, so a refresh between sign-in and listing does not lose it. It is raised before the check
// starts, so whatever the check sets off already sees it.
void RemoteViewController::checkForDevicesAndSHowAdoptWindowIsLoginTime(bool isLoginTime)
{
    // A sign-in's device check: the tree's next listing of the account is
    // the first after sign-in, whoever finishes the sign-in.
    if (isLoginTime)
        mFirstListingSinceSignIn = true;
    deviceController()->checkForDevicesAndSHowAdoptWindowIsLoginTime(isLoginTime);
}

// Being const, this cannot create the controller. An empty list can therefore also mean that no
// device operation has been asked for yet.
QVariantList RemoteViewController::onlineDeviceList() const
{
    return mDeviceController ? mDeviceController->onlineDeviceArray : QVariantList();
}

void RemoteViewController::showAdoptComputerViewIsLogin(bool isLoginTime, const QString &errorText)
{
    deviceController()->showAdoptComputerViewIsLogin(isLoginTime, errorText);
}

void RemoteViewController::showLinkErrorWindowWithMessage(const QString &text)
{
    adoptHost()->showLinkErrorWindowWithMessage(text);
}

void RemoteViewController::showAdoptErrorWindowWithMessage(const QString &text)
{
    adoptHost()->showAdoptErrorWindowWithMessage(text);
}

void RemoteViewController::showSuccessFailureBucketCreated(bool success, const QString &nickname)
{
    adoptHost()->showSuccessFailureBucketCreated(success, nickname);
}

// The second argument is ignored, as the adoption success window is updated without a name.
void RemoteViewController::showSuccessForAdoptingDevice(bool success, const QString &)
{
    adoptHost()->showSuccessForAdoptingDevice(success);
}

void RemoteViewController::postActionOnAdoptOrLinkCreateFailure(const QString &text)
{
    adoptHost()->postActionOnAdoptOrLinkCreateFailure(text);
}

void RemoteViewController::resetPrivateKeyAttemptsCount()
{
    deviceController()->resetPrivateKeyAttemptsCount();
}

// Reads false until a controller exists. The setter below creates one instead, so that the value
// has somewhere to be kept.
bool RemoteViewController::isNewlyBucketCreated() const
{
    return mDeviceController && mDeviceController->isNewlyBucketCreated;
}

void RemoteViewController::setIsNewlyBucketCreated(bool value)
{
    deviceController()->isNewlyBucketCreated = value;
}

// --- The host ---

RemoteViewControllerAdopt::~RemoteViewControllerAdopt()
{
    // The window is created without a parent being passed, so the host deletes it. A window
    // already released has been cleared from mAdoptWindow, which makes this a delete of null and
    // not a second delete.
    delete mAdoptWindow.data();
}

SessionState *RemoteViewControllerAdopt::state() const
{
    // The session is looked up on each call and may be null, so every caller has to test the
    // result before reading a flag.
    Session *session = mView->session();
    return session ? &session->state() : nullptr;
}

// With create true the result is never null; with false it is null when no window is open. The
// setup runs once per window: a window that already exists is returned as it is, without a new
// device list or reload.
AdoptAnotherComputerViewController *RemoteViewControllerAdopt::adoptWindow(bool create)
{
    if (!mAdoptWindow && create) {
        mAdoptWindow = new AdoptAnotherComputerViewController;
        mAdoptWindow->setMainController(this);
        mAdoptWindow->setModalRunner(mRunner);
        mAdoptWindow->setListOfDevices(mView->deviceController()->mDeviceDetailsForPCAdoption);
        // Comes after setListOfDevices() so that the reload works on the list just set.
        mAdoptWindow->reloadData();
        QObject::connect(mAdoptWindow, &AdoptAnotherComputerViewController::finished, mView,
                         [this] { releaseAdoptWindowIfDone(); });
    }
    return mAdoptWindow;
}

// Reached from the window's finished signal, from the end of a device operation and after the
// choice window returns. Whichever comes when the flow is finished and nothing is running does the
// release; the others return early, so repeated calls are harmless.
void RemoteViewControllerAdopt::releaseAdoptWindowIfDone()
{
    // A create or adopt started from the window still has its outcome to show.
    if (!mAdoptWindow || !mAdoptWindow->flow().isFinished() || mView->deviceController()->isDeviceOperationRunning())
        return;
    // Deferred deletion, because this can run inside the window's own finished signal, where
    // deleting the sender at once would pull it from under its caller.
    mAdoptWindow->deleteLater();
    // deleteLater() leaves the pointer set until the event loop destroys the window. Without the
    // clear, adoptWindow() could hand out a window about to die instead of creating a new one.
    mAdoptWindow.clear();
    mView->deviceController()->adoptWindowDidClose();
}

void RemoteViewControllerAdopt::setDedupSnapshotEnabled(bool enabled) { mView->setSnapShotForDedupEnabled(enabled); }
void RemoteViewControllerAdopt::setDevicePopupsEnabled(bool enabled) { mView->setDevicePopUpsEnabled(enabled); }
void RemoteViewControllerAdopt::setRefreshButtonEnabled(bool enabled) { mView->setRefreshButtonEnabled(enabled); }
void RemoteViewControllerAdopt::noData() { mView->noData(); }
void RemoteViewControllerAdopt::setNickNameMenu() { mView->setNickNameMenu(); }
void RemoteViewControllerAdopt::setOnlineSelectedIndex(int index) { mView->setOnlineSelectedIndex(index); }
void RemoteViewControllerAdopt::refresh() { mView->refresh(QVariant()); }
bool RemoteViewControllerAdopt::getResponse() const { return mView->getResponse(); }
void RemoteViewControllerAdopt::setGetResponse(bool value) { mView->setGetResponse(value); }
void RemoteViewControllerAdopt::fetchRoot() { mView->fetchFilesFromServerAtPath(QString(), 0); }
void RemoteViewControllerAdopt::getNickName() { mView->getNickName(); }
QString RemoteViewControllerAdopt::restoreDeviceId() const { return mView->mRestoreDeviceId(); }
QString RemoteViewControllerAdopt::restoreNickName() const { return mView->mRestoreNickName(); }

void RemoteViewControllerAdopt::setRestoreDevice(const QString &wrappedId, const QString &nickname)
{
    mView->setMRestoreDeviceId(wrappedId);
    mView->setMRestoreNickName(nickname);
}

// Any tag other than zero counts as started.
bool RemoteViewControllerAdopt::refreshButtonStarted() const { return mView->refreshBtnTag() != 0; }
bool RemoteViewControllerAdopt::shouldCallSuccessfulLogin() const { return mView->shouldCallSuccessfulLogin(); }
void RemoteViewControllerAdopt::setShouldCallSuccessfulLogin(bool value) { mView->setShouldCallSuccessfulLogin(value); }

void RemoteViewControllerAdopt::showAdoptComputerView(bool isLoginTime, const QString &)
{
    AdoptAnotherComputerViewController *window = adoptWindow(true);
    // Login mode and colours must be set before openChoiceWindow(), which returns only once the
    // window's sessions are over.
    window->setIsLoginTime(isLoginTime);
    window->setupWindowForDarkMode();
    // Returns when the window's sessions have ended (at once under a test's runner).
    window->openChoiceWindow();
    // The finished signal may already have released the window by now, so the local pointer is not
    // used again; the release check goes through the member.
    releaseAdoptWindowIfDone();
}

void RemoteViewControllerAdopt::showLinkErrorWindowWithMessage(const QString &text)
{
    // Creates the window if it has been released, so the message can be shown even when no adopt
    // window is open.
    adoptWindow(true)->linkCreateFailureWindowWithErrorMessage(text);
}

void RemoteViewControllerAdopt::showAdoptErrorWindowWithMessage(const QString &text)
{
    adoptWindow(true)->adoptFailureWindowWithErrorMessage(text);
}

void RemoteViewControllerAdopt::showSuccessFailureBucketCreated(bool success, const QString &nickname)
{
    AdoptAnotherComputerViewController *window = adoptWindow(true);
    // Only success changes the window here. Failures with a message come through the error window
    // calls above.
    if (success)
        window->updateSuccessWindow(nickname);
}

void RemoteViewControllerAdopt::showSuccessForAdoptingDevice(bool success)
{
    AdoptAnotherComputerViewController *window = adoptWindow(true);
    if (success)
        window->updateSuccessAdoptionWindow();
}

bool RemoteViewControllerAdopt::isPvtKeyValidatedcalledOnce() const
{
    // Without a session this flag, like the other state flags below, reads as false.
    return state() && state()->flags.isPvtKeyValidatedcalledOnce;
}

bool RemoteViewControllerAdopt::isEncyptionVerificationFailed() const
{
    return state() && state()->flags.isEncyptionVerificationFailed;
}

void RemoteViewControllerAdopt::setIsEncyptionVerificationFailed(bool value)
{
    // Without a session the value is dropped, and a later read still gives false.
    if (state())
        state()->flags.isEncyptionVerificationFailed = value;
}

void RemoteViewControllerAdopt::setEnableViews(bool enable)
{
    emit mView->setEnableViewsRequested(enable);
}

void RemoteViewControllerAdopt::onSuccessfulLogin()
{
    emit mView->onSuccessfulLoginRequested();
}

bool RemoteViewControllerAdopt::isFirstLogin() const
{
    return state() && state()->flags.isFirstLogin;
}

void RemoteViewControllerAdopt::sendToDaemon(const QVariantMap &message)
{
    // The tag means nothing to this message.
    if (Session *session = mView->session())
        session->daemon().sendDataTag(message, 0L);
}

void RemoteViewControllerAdopt::stopOperationsAndChannels(const QString &userName)
{
    emit mView->stopOperationsAndChannelsRequested(userName);
}

QString RemoteViewControllerAdopt::mpcName() const
{
    Session *session = mView->session();
    return session ? session->mpcName() : QString();
}

void RemoteViewControllerAdopt::updateMPCNameInTextField(const QString &name)
{
    emit mView->updateMPCNameInTextFieldRequested(name);
}

void RemoteViewControllerAdopt::startEnumerationForFiles(const QStringList &reasons)
{
    emit mView->startEnumerationForFilesRequested(reasons);
}

void RemoteViewControllerAdopt::updateAllPlistWithNewEncryptionKey()
{
    emit mView->updateAllPlistWithNewEncryptionKeyRequested();
}

void RemoteViewControllerAdopt::afterDelay(int milliseconds, std::function<void()> step)
{
    // Without a session the step is dropped and never runs, so callers must not count on it for
    // cleanup.
    if (Session *session = mView->session())
        session->afterDelay(milliseconds, std::move(step));
}

void RemoteViewControllerAdopt::showSignInFailure(const QString &text)
{
    emit mView->showSignInFailureRequested(text);
}

void RemoteViewControllerAdopt::showEncryptionKeyEntry(const QString &errorText)
{
    emit mView->showEncryptionKeyEntryRequested(errorText);
}

void RemoteViewControllerAdopt::disconnectAccount()
{
    emit mView->disconnectAccountRequested();
}

void RemoteViewControllerAdopt::resetLoginWindowIfComputerIsAdopted(const QString &notice)
{
    emit mView->resetLoginWindowIfComputerIsAdoptedRequested(notice);
}

void RemoteViewControllerAdopt::performLoginOnAdoptSuccessful()
{
    emit mView->performLoginOnAdoptSuccessfulRequested();
}

bool RemoteViewControllerAdopt::isAutoLogin() const
{
    return state() && state()->isAutoLogin();
}

void RemoteViewControllerAdopt::keepLoginWindow()
{
    emit mView->keepLoginWindowRequested();
}

QString RemoteViewControllerAdopt::encryptionType() const
{
    // Without a session the result is empty, which does not match "DEFAULT" in
    // postActionOnAdoptOrLinkCreateFailure().
    return state() ? state()->encryptionType() : QString();
}

bool RemoteViewControllerAdopt::createBucketWithNickname(const QString &nickname)
{
    return mView->deviceController()->createBucketWithNickname(nickname, true);
}

bool RemoteViewControllerAdopt::linkBucketForUser(const QVariantMap &chosen, bool isLoginTime)
{
    return mView->deviceController()->linkBucketForUser(chosen, isLoginTime);
}

void RemoteViewControllerAdopt::setIsPropogationSkip(bool skip)
{
    mView->deviceController()->isPropogationSkip = skip;
}

void RemoteViewControllerAdopt::postActionOnAdoptOrLinkCreateFailure(const QString &text)
{
    // The message text alone picks the path. "Encryption Verification Failed" in any letter case
    // goes on to the key handling, while "Network error" just disconnects the account. If the
    // wording of that failure changes, this match has to change with it.
    if (!text.contains(QLatin1String("encryption verification failed"), Qt::CaseInsensitive)) {
        disconnectAccount();
        return;
    }
    // The key did not open the device: a default-key account signs in
    // again from the start; a private key is asked for again.
    if (encryptionType() == QLatin1String("DEFAULT")) {
        disconnectAccount();
        emit mView->displayFloatingWindowRequested();
        // The sign-in fields are reset only when no file with the last user's login details
        // exists; when it does, they are left as they are.
        if (!QFileInfo::exists(
                OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LastUserLoginDetailsFilePath)))
            emit mView->resetUserNameAndPasswordFieldRequested();
        return;
    }
    // The views are disabled and the failure flag is set before the key entry is requested, so
    // that whoever handles the request finds both in place. The account stays connected on this
    // path, unlike the two above.
    setEnableViews(false);
    setIsEncyptionVerificationFailed(true);
    showEncryptionKeyEntry(QString());
}

bool RemoteViewControllerAdopt::isDeviceOperationRunning() const
{
    return mView->deviceController()->isDeviceOperationRunning();
}
