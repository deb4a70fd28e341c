/*
 * Holds the steps shared by views that stand in for the restore view and restore through it. A
 * derived view builds its widgets, places the panes and decides how the version and progress panes
 * appear; the code here fills them, picks the destination and passes errors on as signals. The
 * restore view, version table, progress panel and current version request are guarded pointers
 * that may turn null at any time, so they are tested before use. Version requests run
 * asynchronously, and only the one stored last may change the table.
 */
#include "restore/RestoreSideView.h"

#include "restore/RemoteViewController.h"
#include "restore/RestoreDestinationField.h"
#include "restore/VersionViewController.h"
#include "restore/searchViewDelegateProtocol.h"

#include "backupset/ExclusionFilePanel.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityMachine.h"
#include "session/AccountFiles.h"
#include "session/Session.h"
#include "storage/operations/ZarnVersionHistoryController.h"
#include "ui/ProgressViewController.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QUrl>

void RestoreSideView::setRemoteView(RemoteViewController *remote)
{
    mRemoteView = remote;
    // The restore view and the version table may be set in either order: this passes the restore
    // view to a table already linked, and linkVersionView does so for one linked later.
    if (mVersionView)
        mVersionView->setRestoreView(remote, false);
}

// ------------------------------------------------------ the view's surroundings

QWidget *RestoreSideView::newView(bool white)
{
    auto *view = new QWidget;
    view->setObjectName(nibName());
    if (white) {
        // A plain child widget does not paint its Window colour unless auto fill is on, so the
        // white palette alone would not show.
        view->setAutoFillBackground(true);
        QPalette palette = view->palette();
        palette.setColor(QPalette::Window, Qt::white);
        view->setPalette(palette);
    }
    return view;
}

void RestoreSideView::alert(const QString &message, const QString &title)
{
    Session *session = this->session();
    if (!session)
        return;
    session->askUserWithTitle(HCLocalizedString(message),
                              HCLocalizedString(title.isEmpty() ? QStringLiteral("ApplicationFullName") : title),
                              {HCLocalizedString(QStringLiteral("OK"))});
}

QString RestoreSideView::machineLabel() const
{
    // The name is filled in after the translation is looked up, so the lookup key stays the same
    // on every machine.
    return TextFormat::fill(HCLocalizedString(QStringLiteral("[My Orvane: %@ ]")), {HCUtility::computerFolderName()});
}

void RestoreSideView::openHelpPage(const QString &page)
{
    Session *session = this->session();
    if (!session)
        return;
    QString base = HCLocalizedString(QStringLiteral("WebApplicationHostURL"));
    // Every trailing slash goes, because the path added below starts with one: a base ending in
    // "//" would otherwise give three in a row.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    session->openPage(QUrl(base + QStringLiteral("/help/Mac/") + page));
}

RestorePaneHost &RestoreSideView::panes()
{
    // Building the view is what sets the pane places, so it has to happen before the host is
    // handed out.
    view();
    return mPanes;
}

void RestoreSideView::hideRestoreViewGuide()
{
    if (mRemoteView)
        mRemoteView->mImgViewRefreshGuide()->hide();
}

void RestoreSideView::backToRestoreView()
{
    if (mDelegate)
        mDelegate->displayRemoteView();
    emit clearSearchFieldRequested();
}

// The tests are independent and match parts of the message, case included, so one error can emit
// several signals and an unknown text emits none. Rewording a message where it is produced
// silently stops its reaction here.
void RestoreSideView::followSearchError(const QString &error, bool deviceRemovalLogsOut)
{
    if (error.contains(QLatin1String("account has been cancelled")))
        emit performLogOutOnAccountCancelRequested();
    if (error.contains(QLatin1String("failed to get the device information"))
        || error.contains(QLatin1String("Invalid device id")))
        emit checkForDevicesRequested(false);
    if (deviceRemovalLogsOut && error.contains(QLatin1String("device is deleted/removed")))
        emit performLogoutOnComputerDeleteRequested();
    if (error.contains(QLatin1String("encryption verification failed")))
        emit ShowAlertForEncryptionVerificationRequested();
}

// ------------------------------------------------------------- the destination

void RestoreSideView::addDestinationControls(QWidget *view, QHBoxLayout *footer, std::function<void()> change)
{
    mDestinationTitle = new QLabel(HCLocalizedString(QStringLiteral("Restore to:")), view);
    mDestinationField = new RestoreDestinationField(view);
    mDestinationTitle->setBuddy(mDestinationField);
    mDestinationButton = new QPushButton(HCLocalizedString(QStringLiteral("Change")), view);
    connect(mDestinationButton, &QPushButton::clicked, this, std::move(change));
    footer->addWidget(mDestinationTitle);
    footer->addWidget(mDestinationField, 1);
    footer->addWidget(mDestinationButton);
}

QLineEdit *RestoreSideView::destinationField()
{
    // The controls exist only once the view has been built, so the first use builds it. A view
    // that never calls addDestinationControls still gets null here.
    if (!mDestinationField)
        view();
    return mDestinationField;
}

QPushButton *RestoreSideView::destinationChangeButton()
{
    destinationField();
    return mDestinationButton;
}

void RestoreSideView::setDestinationControlsHidden(bool hidden)
{
    // destinationField comes first because it builds the view if needed; the title and the button
    // pointers are not set before that.
    destinationField()->setHidden(hidden);
    mDestinationTitle->setHidden(hidden);
    mDestinationButton->setHidden(hidden);
}

void RestoreSideView::showDestination(const QString &path)
{
    destinationField()->setText(path);
}

QString RestoreSideView::shownDestination() const
{
    // Unlike destinationField this does not build the view: before that the answer is an empty
    // path.
    return mDestinationField ? mDestinationField->text() : QString();
}

void RestoreSideView::chooseDestination(OnCancel onCancel)
{
    const std::optional<QString> chosen =
        RemoteViewController::chooseRestoreFolder(mFolderPanel, view(), shownDestination());
    AccountFiles &files = AccountFiles::of(session());
    const QString destinationFile = files.pathOf(ApplicationFile::UserFolder) + QStringLiteral("/RestorePath");
    // An empty folder counts as a cancel. The field may first take the restore view's folder, and
    // what it then shows is written to the file, unless it is empty, so the file agrees with the
    // screen.
    if (!chosen || chosen->isEmpty()) {
        if (onCancel == OnCancel::ShowRestoreViewDestination && mRemoteView)
            showDestination(mRemoteView->restoreDestination());
        if (!shownDestination().isEmpty())
            files.writeText(destinationFile, shownDestination());
        return;
    }
    // The test set through setWritabilityTest takes the place of the file system check. A refusal
    // returns before anything is stored, so the field, the restore view and the file keep the
    // former folder.
    const bool usable = mWritabilityTest ? mWritabilityTest(*chosen) : HCUtility::isWritableFileAtPath(*chosen);
    if (!usable) {
        alert(QStringLiteral("The destination folder selected does not have write permission"),
              QStringLiteral("Permission denied!"));
        return;
    }
    showDestination(*chosen);
    if (mRemoteView)
        mRemoteView->setRestoreDestination(*chosen);
    files.writeText(destinationFile, *chosen);
}

// ------------------------------------------------------------------- versions

void RestoreSideView::linkVersionView(VersionViewController *controller)
{
    // Drops the connection to the former table before the pointer moves on; otherwise that table
    // could still hide the pane, and linking the same table twice would run the removal twice. A
    // null controller just unlinks.
    if (mVersionView)
        disconnect(mVersionView, &VersionViewController::removeVersionViewRequested, this, nullptr);
    mVersionView = controller;
    if (!controller)
        return;
    controller->setRestoreView(mRemoteView, false);
    connect(controller, &VersionViewController::removeVersionViewRequested, this, [this] { removeVersionView(); });
}

ZarnVersionHistoryController *RestoreSideView::newVersionRequest()
{
    // The view is the parent, so a request that is never answered is freed with the view at the
    // latest; answered ones are released by the two answer methods below.
    auto *request = new ZarnVersionHistoryController(this);
    request->setDelegate(this);
    request->setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    request->setProxyObjectWithSettingsFile(AccountFiles::of(session()).pathOf(ApplicationFile::ProxySetting));
    return request;
}

void RestoreSideView::startVersionListing(ZarnVersionHistoryController *request, const QString &listedPath,
                                          const QString &labelPath)
{
    if (mVersionView)
        mVersionView->removeAllVersionsArray();
    // The former request loses its delegate, so its answer no longer comes here. The request
    // passed in must therefore be a new one: passing the current one again would cut off its own
    // answer.
    if (mVersionRequest)
        mVersionRequest->setDelegate(nullptr);
    // Stored before the start, since an answer is shown only when it comes from mVersionRequest.
    mVersionRequest = request;
    request->StartVersionHistory();
    // The pane is removed and shown again for each listing, and the table is tested once more
    // afterwards because both calls belong to the derived view and may change it.
    removeVersionView();
    showVersionView();
    if (mVersionView)
        mVersionView->startListing(listedPath, labelPath);
}

void RestoreSideView::showListedVersions(ZarnVersionHistoryController *controller,
                                         const QList<FileSystemNode> &versions)
{
    // An answer from any request but the latest is ignored, so versions of a file chosen earlier
    // cannot replace the current list.
    if (controller == mVersionRequest && mVersionView)
        mVersionView->showListedVersions(versions);
    // The request is still running the call that led here, so its deletion waits for the event
    // loop.
    controller->deleteLater();
}

void RestoreSideView::showVersionListingFailed(ZarnVersionHistoryController *controller, const QString &cause)
{
    if (controller == mVersionRequest && mVersionView)
        mVersionView->showListingFailed(cause);
    controller->deleteLater();
}

bool RestoreSideView::versionRowChosen() const
{
    // The pane must be shown as well: a selection left in a hidden table does not count, and the
    // view's own rows are restored instead.
    return mVersionViewShown && mVersionView && mVersionView->hasSelectedVersion();
}

// ---------------------------------------------------------------- Restore Now

bool RestoreSideView::refusedWhileRestoring()
{
    // True means the user has been told and the caller must stop. Without a restore view there is
    // no running restore to ask about, so the answer is false.
    if (!mRemoteView || !mRemoteView->isRestoreRunning())
        return false;
    alert(QStringLiteral("Unable to proceed as another instance of the restore operation is underway."),
          QStringLiteral("Restore in progress"));
    return true;
}

bool RestoreSideView::borrowProgressPanel()
{
    // Without a restore view the panel borrowed earlier is kept; the result tells whether a live
    // panel is at hand, and a caller should not go on without one.
    if (mRemoteView)
        mProgressViewController = mRemoteView->progressViewController();
    return mProgressViewController;
}

void RestoreSideView::readyProgressPanel()
{
    if (!mProgressViewController)
        return;
    // Pausing does nothing in these views, so the button is hidden, and the percentage left by an
    // earlier restore goes back to zero.
    mProgressViewController->setHiddenPauseButton(true);
    mProgressViewController->setPercentage(QStringLiteral("0"));
}

void RestoreSideView::setRestoreButtonBusy(QPushButton *button, bool busy)
{
    button->setEnabled(!busy);
    button->setToolTip(HCLocalizedString(busy ? QStringLiteral("Restore in progress") : QStringLiteral("Restore files")));
}

void RestoreSideView::stopRestore(ProgressViewController *panel)
{
    if (mProgressViewController)
        mProgressViewController->setProgressStatus(HCLocalizedString(QStringLiteral("Stopping restore operation...")));
    // The restore belongs to the restore view, so stopping is handed to it; without one only the
    // status text changes.
    if (mRemoteView)
        mRemoteView->stopProcess(panel);
}

QProgressBar *RestoreSideView::makeSpinner(QWidget *view)
{
    auto *spinner = new QProgressBar(view);
    // Equal minimum and maximum of zero make Qt show a moving busy bar instead of a percentage. It
    // starts hidden, so the caller must show it when work begins.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(60);
    spinner->hide();
    return spinner;
}
