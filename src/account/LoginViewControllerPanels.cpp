/*
 * Shows and closes the popup below the account button, shows, hides and resets the login windows,
 * and fills the forms with a remembered sign-in. Both kinds of popup go through openPanel(), which
 * puts a long-lived content view into a new window held in mDisconnectWindow.
 * closeDisconnectWindow() takes the view out again before the window is deleted, and eventFilter()
 * calls it when the popup is hidden by other means, such as a click outside. setUserNameAndPass()
 * picks the single sign-on or the normal forms by the remembered login type.
 */
#include "account/LoginViewController.h"

#include "account/LoginValidator.h"
#include "account/SSOSignInFormView.h"
#include "account/SignInFormView.h"
#include "account/SignInTabs.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "platform/PropertyList.h"

#include <QEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

// The panels below the account button and the floating thin-client windows.

namespace {

// The same file number as in the other parts of this controller, which read the same remembered
// sign-in.
constexpr int kRememberedSignInFile = 52;

void trace(const QString &line)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(line, false);
}

} // namespace

// --- Panels ---

QWidget *LoginViewController::disconnectWindow() const
{
    return mDisconnectWindow;
}

void LoginViewController::showDisconnectWindow()
{
    view();
    mForm->switchUserButton->show();
    mAccountPanel->diffUserButton->show();
    mAccountPanel->diffUserButton->setEnabled(true);
    const QVariantMap account = mDelegate ? mDelegate->loggedInAccountDetails() : mAccountDetails;
    const QVariant zarn = account.value(QStringLiteral("IsZarn"));
    // IsZarn can arrive as a bool or as text. YES in any case, 1 and lower-case true count as
    // true; a missing value turns into an empty string and so counts as false.
    const bool storage = zarn.typeId() == QMetaType::Bool ? zarn.toBool()
                                                          : zarn.toString().compare(QStringLiteral("YES"), Qt::CaseInsensitive) == 0
                                                                || zarn.toString() == QLatin1String("1")
                                                                || zarn.toString() == QLatin1String("true");
    mAccountPanel->bandwidthTest->setVisible(storage);
    // The speed buttons are only ever hidden here. For a storage account they keep whatever
    // visibility they had.
    if (!storage) {
        mAccountPanel->uploadSpeed->hide();
        mAccountPanel->downloadSpeed->hide();
    }
    if (mDelegate)
        mDelegate->setshouldDisplayQuotaMessageOnce(true);
    openPanel(mAccountPanel, true);
}

void LoginViewController::showViewLogDisconnectWindow()
{
    view();
    openPanel(mSignedOutPanel, false);
}

void LoginViewController::openPanel(AccountPanelView *content, bool accountPanel)
{
    // A popup that is set but no longer visible has just been hidden, and its queued close has not
    // run yet. A request in that gap is ignored, so the click on the account button that dismissed
    // the popup does not open it again at once.
    if (mDisconnectWindow) {
        if (!mDisconnectWindow->isVisible())
            return;
        closeDisconnectWindow();
    }
    QWidget *anchorButton = nullptr;
    if (SignInTabs *tabs = mDelegate ? mDelegate->signInTabs() : nullptr)
        anchorButton = tabs->mShowLoginPanelBtn();
    // Without tabs the anchor falls back to the screen origin. With a button centre at (1000, 40)
    // and a popup 300 wide, the account panel's anchor becomes (990, 45) and the window goes to
    // (690, 50); the signed-out panel would go to (700, 50).
    QPoint anchor = anchorButton ? anchorButton->mapToGlobal(anchorButton->rect().center()) : QPoint();
    anchor += QPoint(accountPanel ? -10 : 0, 5);

    // One frameless popup at a time, hanging below the account button and
    // extending to its left.
    auto *window = new QWidget(mMainWindow, Qt::Popup | Qt::FramelessWindowHint);
    window->setObjectName(QStringLiteral("mDisconnectWindow"));
    // closeDisconnectWindow() alone deletes the window, after it has taken the content out.
    // Deletion on close would destroy the content view along with it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(1, 1, 1, 1);
    // The layout makes the window the content's parent, which is how closeDisconnectWindow() later
    // finds the view it has to rescue.
    layout->addWidget(content);
    // The last close hid the view explicitly, and a child hidden that way does not reappear just
    // because its parent is shown.
    content->show();
    window->setStyleSheet(QStringLiteral("#mDisconnectWindow { border: 1px solid #bbcad3; border-radius: 4px; "
                                         "background: white; }"));
    // The size must be settled before the move, as the horizontal position is worked out from the
    // width.
    window->adjustSize();
    window->move(anchor.x() - window->width(), anchor.y() + 5);
    window->installEventFilter(this);
    mDisconnectWindow = window;
    window->show();
    window->raise();
    window->activateWindow();
}

bool LoginViewController::eventFilter(QObject *watched, QEvent *event)
{
    // The close is queued because it deletes the window, which is still handling its hide event at
    // this point. By the time it runs, the popup may be gone, replaced or shown again, so all
    // three are checked once more.
    if (watched == mDisconnectWindow && event->type() == QEvent::Hide)
        QMetaObject::invokeMethod(this, [this, window = QPointer<QObject>(watched)] {
            if (window && window == mDisconnectWindow && !mDisconnectWindow->isVisible())
                closeDisconnectWindow();
        }, Qt::QueuedConnection);
    return OVViewController::eventFilter(watched, event);
}

void LoginViewController::closeDisconnectWindow()
{
    QWidget *window = mDisconnectWindow;
    if (!window)
        return;
    // Removed first, so that the hide() below does not queue another close through eventFilter().
    window->removeEventFilter(this);
    // The content views are kept for the next opening.
    for (AccountPanelView *content : {mAccountPanel.data(), mSignedOutPanel.data()}) {
        // Only the view inside this window is detached. Left as a child, it would be destroyed
        // with the window, and the next opening would have no view to show.
        if (content && content->parentWidget() == window) {
            content->hide();
            content->setParent(nullptr);
        }
    }
    window->hide();
    // Cleared before the deferred deletion, so a new popup can be opened at once while the old
    // window still waits to be deleted.
    mDisconnectWindow = nullptr;
    window->deleteLater();
}

// --- Floating windows ---

void LoginViewController::hideFloatingWindow()
{
    if (SignInTabs *tabs = mDelegate ? mDelegate->signInTabs() : nullptr)
        tabs->mLoginContainerView()->hide();
    trace(QStringLiteral("Login:HideFloatingWindow called"));
}

void LoginViewController::keepLoginWindow()
{
    if (SignInTabs *tabs = mDelegate ? mDelegate->signInTabs() : nullptr)
        tabs->mLoginContainerView()->show();
    trace(QStringLiteral("Login:keepLoginWindow"));
}

void LoginViewController::resetThinClientWindows()
{
    view();
    // Buttons and progress indicators are put back before the windows are hidden, so that a later
    // showing does not start with a stale busy state.
    mThinForm->progress->hide();
    mThinSSOForm->progress->hide();
    mThinKeyEntryView->progress->hide();
    mThinConfigurationView->progress->hide();
    for (QPushButton *button : {mThinForm->loginButton, mThinSSOForm->loginButton, mThinKeyEntryView->continueButton,
                                mThinKeyEntryView->cancelButton, mThinConfigurationView->continueButton,
                                mThinConfigurationView->cancelButton})
        button->setEnabled(true);
    for (QWidget *window : {mThinLoginWindow.data(), mThinSSOLoginWindow.data(), mThinKeyEntryWindow.data(),
                            mThinConfigurationWindow.data()})
        window->hide();
}

// --- Remembered credentials ---

void LoginViewController::setUserNameAndPass(const QString &userName, const QString &password)
{
    view();
    bool readable = false;
    const QVariantMap remembered = platform::PropertyList::readDictionary(
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(kRememberedSignInFile), &readable);
    if (mIsThinClient && mDelegate)
        mDelegate->setUserData(userName);
    const bool rememberKnown = remembered.contains(QStringLiteral("RememberDetails"));
    // A missing RememberDetails counts as yes: no key gives true, a stored 0 gives false, a stored
    // 1 gives true.
    const bool remember = !rememberKnown || remembered.value(QStringLiteral("RememberDetails")).toInt() != 0;
    // Either the stored login type or the current single sign-on state leads here. The password is
    // not used in this branch, and the normal name field is emptied and disabled.
    if (remembered.value(QStringLiteral("LoginTypeSSO")).toInt() != 0 || mIsSSOUser) {
        for (SSOSignInFormView *form : ssoForms())
            form->userName->setText(userName);
        mForm->userName->clear();
        mForm->userName->setEnabled(false);
        mThinForm->userName->clear();
        mThinForm->userName->setEnabled(true);
        // wireMenuActions() ties this box to rememberMe(), so without the blocker filling it would
        // reach the delegate as if the user had changed the choice.
        const QSignalBlocker filling(mSSOForm->rememberMe);
        mSSOForm->rememberMe->setChecked(remember);
        mThinSSOForm->rememberMe->setChecked(false);
        return;
    }
    // Both password fields take the password as it comes: callers pass it clear.
    for (SignInFormView *form : forms()) {
        form->userName->setText(userName);
        form->password->setText(password);
    }
    // Switching the user is offered only if a remembered sign-in file could be read.
    mForm->switchUserButton->setVisible(readable);
    // On a thin client with a stored choice this box is left as it is; in the other cases it
    // follows the value worked out above.
    if (!mIsThinClient || !rememberKnown) {
        const QSignalBlocker filling(mForm->rememberMe);
        mForm->rememberMe->setChecked(remember);
    }
    mThinForm->rememberMe->setChecked(false);
}
