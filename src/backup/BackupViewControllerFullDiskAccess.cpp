// The Full Disk Access window, the warning controls of the tab area and the
// alert checks of the settings view's archive cleanup.

#include "backup/BackupViewController.h"

#include "backup/CenteredWindow.h"
#include "backup/DedupBackupContainerViewController.h"
#include "backup/FullDiskAccessWindow.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "foundation/widgets/AlertPaneWindowController.h"
#include "foundation/widgets/HCUtilityStyling.h"
#include "platform/AtomicFile.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/PrivacyAccess.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "session/SessionValues.h"
#include "ui/DragButton.h"

#include <QApplication>
#include <QDir>
#include <QTextDocumentFragment>

namespace {

// Leads the user through granting read access to a folder, and guards the archive cleanup started
// from the settings view. presentFullDiskAccessWindow shows the single window and asks for a
// repeating check through signals; the timer itself is not kept here. Closing the window by any
// route ends in fullDiskAccessWindowClosed, which stops the timer and sets
// mForcefullyClosedFDAWindow, the flag that keeps the window from being shown again. The warning
// controls of the tab area are likewise switched by emitting requests.
void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

const QColor kLinkBlue(0, 113, 188);

QString applicationFullName()
{
    return HCLocalizedString(QStringLiteral("ApplicationFullName"));
}

} // namespace

QUrl BackupViewController::fullDiskAccessFaqPage()
{
    // Takes only the scheme and host from the configured URL: the path is replaced, and any query
    // it carries is dropped by setting a null one.
    QUrl page(HCLocalizedString(QStringLiteral("WebApplicationHostURL")));
    page.setPath(QStringLiteral("/online-backup-mac-faq"));
    page.setQuery(QString());
    page.setFragment(QStringLiteral("pre-authorize"));
    return page;
}

// Creates the window on first use and returns the same one from then on. The window is the context
// object of the deleting connection, so if it goes first, for instance along with a main window
// that became its parent, the connection goes too and it is not deleted twice.
FullDiskAccessWindow *BackupViewController::fullDiskAccessWindow()
{
    if (mFullDiskAccessWindow)
        return mFullDiskAccessWindow;
    auto *window = new FullDiskAccessWindow;
    mFullDiskAccessWindow = window;
    // The window is no child of this object: it goes with it.
    connect(this, &QObject::destroyed, window, [window] { delete window; });
    connect(window->openSecurityAndPrivacyBtn(), &QPushButton::clicked, this, [this] { openSecurityPrivacy(); });
    connect(window->learnMoreFullDiskAccessBtn(), &QPushButton::clicked, this, [this] { openFAQOfFullDiskAccess(); });
    connect(window->skipFullDisakAccessBtn(), &QPushButton::clicked, this, [this] { skipFullDiskAccessBtnAction(); });
    // finished is emitted when a visible dialog is closed, whether by the user or by
    // closeFullDiskAccessWindow, so both set the flag.
    connect(window, &QDialog::finished, this, [this] { fullDiskAccessWindowClosed(); });
    return window;
}

void BackupViewController::startFullDiskTimer(double seconds)
{
    emit startFullDiskTimerRequested(seconds);
}

void BackupViewController::stopFullDiskTimer()
{
    emit stopFullDiskTimerRequested();
}

// Does nothing before Mojave or while the window is already visible. Once the window has been
// closed, mForcefullyClosedFDAWindow skips only the showing; the timer, the drag handler and the
// notification still go ahead.
void BackupViewController::presentFullDiskAccessWindow()
{
    if (!HCUtility::isMojaveOrLaterOS())
        return;
    FullDiskAccessWindow *window = fullDiskAccessWindow();
    if (window->isVisible())
        return;
    trace(QStringLiteral("Presented FullDiskAccessWindow"));
    startFullDiskTimer(5.0);
    // The handler is held by DragButton and may be called when this object is gone; the QPointer
    // is null by then and the call does nothing.
    DragButton::setDraggingEndedHandler(this, [view = QPointer<BackupViewController>(this)] {
        if (view)
            emit view->shouldCheckFullDiskAccessRequested();
    });
    HCUtilityStyling::applyPanelAppearance(window);
    CenteredWindow::place(window);
    if (!mForcefullyClosedFDAWindow) {
        QWidget *mainWindow = mNeighbours.mainWindow ? mNeighbours.mainWindow() : nullptr;
        // The window flags are passed along because setParent without them would turn the dialog
        // into an ordinary child drawn inside the main window. setParent also hides a widget, so
        // show() has to follow it.
        if (mainWindow && window->parentWidget() != mainWindow)
            window->setParent(mainWindow, window->windowFlags());
        window->show();
        window->raise();
    }
    setFullDiskAccessWindowLayout();
    const QString name = HCLocalizedString(QStringLiteral("FDAOpenFromOrvane"));
    QString error;
    // A failed post is only traced; the window stays as it is.
    if (!platform::DistributedNotificationCenter::post(name, {}, {}, &error))
        trace(QStringLiteral("Could not post %1: %2").arg(name, error));
}

void BackupViewController::closeFullDiskAccessWindow()
{
    stopFullDiskTimer();
    if (mFullDiskAccessWindow && mFullDiskAccessWindow->isVisible())
        mFullDiskAccessWindow->close();
}

void BackupViewController::fullDiskAccessWindowClosed()
{
    mForcefullyClosedFDAWindow = true;
    stopFullDiskTimer();
}

QString BackupViewController::unreadableFolder()
{
    // The folder the access check reads: the one found unreadable, by the
    // application or by the daemon.
    return QDir::cleanPath(SessionValues::keyPath(QStringLiteral("FullDiskAccessProbeFolder")));
}

// Refills the whole window, so the folder named in it is the one current at this moment. It
// fetches the window through fullDiskAccessWindow(), which means that the first call creates it.
void BackupViewController::setFullDiskAccessWindowLayout()
{
    FullDiskAccessWindow *window = fullDiskAccessWindow();
    QLabel *description = window->descriptionTextField();
    // The list follows the order of the two "%@" marks: the application's name first, then the
    // folder. The English sentence doubles as the lookup key, so changing its wording changes the
    // key.
    description->setText(TextFormat::fill(
        HCLocalizedString(QStringLiteral("%@ needs to read your files and folders to back them up, but the folder "
                                         "\"%@\" could not be read. Give your user and the backup service read "
                                         "access to it: show the folder in the file manager, open its Properties "
                                         "and allow reading under Permissions. This window closes once the "
                                         "folder can be read.")),
        {applicationFullName(), unreadableFolder()}));
    description->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    const QIcon icon = QApplication::windowIcon();
    window->dragBtn()->setIcon(icon);
    // No picture frame without a picture.
    window->headerAppLogoImageView()->setPixmap(icon.pixmap(64, 64));
    window->headerAppLogoImageView()->setVisible(!icon.isNull());
    window->openSecurityAndPrivacyBtn()->setStyleSheet(
        QStringLiteral("QPushButton { border: 2px solid %1; border-radius: 5px; padding: 6px 14px; }")
            .arg(kLinkBlue.name()));
    HCUtilityStyling::systemAppearanceIsDarkMode();
    HCUtilityStyling::applyPanelAppearance(window);
    for (QPushButton *button : {window->openSecurityAndPrivacyBtn(), window->learnMoreFullDiskAccessBtn(),
                                window->skipFullDisakAccessBtn()})
        buttonTitleColor(button);
    // The window takes the height its text needs.
    window->adjustSize();
}

// Changes copies of the button's own palette and font and sets them back, so their other settings
// survive. Only the Learn More button is underlined, and it is told apart by its pointer.
void BackupViewController::buttonTitleColor(QPushButton *button)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, kLinkBlue);
    button->setPalette(palette);
    QFont font = button->font();
    if (mFullDiskAccessWindow && button == mFullDiskAccessWindow->learnMoreFullDiskAccessBtn())
        font.setUnderline(true);
    button->setFont(font);
}

void BackupViewController::openSecurityPrivacy()
{
    openPage(platform::PrivacyAccess::placeOf(unreadableFolder()));
}

void BackupViewController::openFAQOfFullDiskAccess()
{
    openPage(fullDiskAccessFaqPage());
}

qint64 BackupViewController::askWithLinks(const QString &richMessage, const QString &title, const QStringList &buttons)
{
    // value() yields an empty string past the end of the list, so a caller may name fewer than
    // three buttons. The skip warning passes two, and the third title is empty.
    AlertPaneWindowController alert(buttons.value(0), buttons.value(1), buttons.value(2), nullptr);
    return alert.showMessageWithTitleIsModal(richMessage, title, true);
}

QString BackupViewController::fullDiskAccessSkipWarning()
{
    const QString warningColour = BackupViewColors::textColor(BackupViewColors::Text::FontColor).name();
    // One sentence the panel wraps at its own width; no link to the other
    // system's page.
    return QStringLiteral("<p style=\"color:%1; margin:0\">%2</p>")
        .arg(warningColour,
             QStringLiteral("Warning! Backup operations will not work without these permissions.").toHtmlEscaped());
}

void BackupViewController::skipFullDiskAccessBtnAction()
{
    mForcefullyClosedFDAWindow = true;
    closeFullDiskAccessWindow();
    if (askWithLinks(fullDiskAccessSkipWarning(), QString(), {QStringLiteral("Grant Full Disk Access"), QStringLiteral("OK")})
        == AlertAnswer::kFirstButton) {
        // Has to come after the close above, because closing a visible window sets this flag again
        // through fullDiskAccessWindowClosed. Cleared here, it lets the check that follows show
        // the window once more.
        mForcefullyClosedFDAWindow = false;
        emit shouldCheckFullDiskAccessRequested();
        return;
    }
    // Any other answer counts as declining and is recorded as an empty file: its presence is all
    // it can tell. If the write fails, that is traced and nothing else happens.
    const QString declined =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::PermissionDeniedFilePath);
    QString error;
    if (!platform::AtomicFile::write(declined, QByteArray(), platform::FileAccess::Shared, &error))
        trace(QStringLiteral("Could not write %1: %2").arg(declined, error));
}

// --- The warning controls of the tab area ---

void BackupViewController::showFDAControlsOfMainController(bool show)
{
    emit showFDAControlsOnTabViewRequested(show);
}

void BackupViewController::resetFDAControlFrames(bool mappedBoxShown)
{
    emit resetFDAControlFramesRequested(mappedBoxShown);
}

// A missing container, or one whose view is not loaded, counts as hidden. The tests run in this
// order so that the box is asked for only when a loaded view is there to hold it.
bool BackupViewController::isMappedBackupContainerBoxHidden() const
{
    DedupBackupContainerViewController *container = dedupContainerView();
    return !container || !container->isViewLoaded() || container->mappedBackupContainerBox()->isHidden();
}

// Showing is left alone while an enumeration runs, and while the status reads "Initializing..."
// the request goes out as a hide. Without a status label the text is empty, differs from that
// word, and the controls are shown. Hiding is dropped if setTablesShowFDAControls() reports that
// it has dealt with the controls.
void BackupViewController::showFDAControls(bool show)
{
    if (!shouldShowScanningUI())
        return;
    resetFDAControlFrames(mMappedDriveAddedFlag && !isMappedBackupContainerBoxHidden());
    if (show) {
        if (mIsBackupsetEnumerationInProgress)
            return;
        QLabel *label = statusLabel();
        // The label may hold rich text, so the markup is stripped before the comparison.
        const QString status = label ? QTextDocumentFragment::fromHtml(label->text()).toPlainText() : QString();
        showFDAControlsOfMainController(status != QLatin1String("Initializing..."));
        return;
    }
    if (setTablesShowFDAControls())
        return;
    showFDAControlsOfMainController(false);
}

// Both tables' flags are cleared first, because the hide at the end asks the tables before it
// takes the controls away.
void BackupViewController::resetFDAControls()
{
    if (!shouldShowScanningUI())
        return;
    if (mBackupsetViewController)
        mBackupsetViewController->setShowFDAControls(false);
    if (mNetworkDriveBackupSetViewController)
        mNetworkDriveBackupSetViewController->setShowFDAControls(false);
    showFDAControls(false);
}

// --- Archive cleanup from the settings view ---

void BackupViewController::stopIndicatorAnimation()
{
    emit stopCleanupProgressIndRequested();
}

// Returns true only when the cleanup may go on. The first condition met decides the message, so an
// empty backup set is reported even while a backup runs. Without a session the scheduled-backup
// check is passed over.
bool BackupViewController::checkForAlertCondition()
{
    const QString title = applicationFullName();
    const QStringList ok{HCLocalizedString(QStringLiteral("OK"))};
    // Every refusal stops the settings view's spinner, the scheduled-backup
    // one included.
    const auto refuse = [&](const QString &message) {
        stopIndicatorAnimation();
        ask(HCLocalizedString(message), title, ok);
        return false;
    };
    if (backupSet().isEmpty())
        return refuse(QStringLiteral("Unable to proceed as your backup set is empty"));
    if (onlineBackupRuns())
        return refuse(QStringLiteral("Backup is underway. Try later."));
    if (session() && session()->state().isScheduledOnlineBackupRunning())
        return refuse(QStringLiteral("Backup is underway. Try later."));
    return true;
}

void BackupViewController::cleanupCalled()
{
    if (checkForAlertCondition())
        continueSync(QVariant());
}
