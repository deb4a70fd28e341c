// The backup tab's button titles and colours, applied each time the tab
// appears and on a change of the system appearance. The application keeps
// the light appearance, so the colours are the bundle's named colours.

#include "backup/BackupViewController.h"

#include "backup/ArchiveCleanupState.h"
#include "backup/ArchiveCleanupWindow.h"
#include "backup/BackupSetWindow.h"
#include "ui/BackupSummaryPanel.h"
#include "backup/CleanupListWindow.h"
#include "backup/DedupBackupContainerViewController.h"
#include "backup/SelectiveCleanupWindow.h"
#include "foundation/widgets/HCUtilityStyling.h"
#include "ui/OVNamedColors.h"

#include <QApplication>
#include <QStyle>

namespace {

// Styles the backup tab in one repeatable pass, started by viewWillAppear. The pass builds the
// view if needed, gives the buttons their titles, and registers buttons and windows with mColors,
// the shared palette that is then handed the colours. Windows outside the page are styled through
// styleTabWindows, which takes in just those that exist by then. The named colours are looked up
// again on each pass, and the backgrounds come last, through setCustomColor.
QColor named(const char *name)
{
    return OVNamedColors::color(QString::fromLatin1(name));
}

void title(QAbstractButton *button, const char *text, const char *font, double size, const QColor &colour,
           Qt::Alignment alignment = Qt::AlignCenter)
{
    // The tool tip is read before the styling call and put back after it, so a tip set elsewhere
    // stays whatever that call does to it. An empty tip is not written back.
    const QString tip = button->toolTip();
    HCUtilityStyling::setButtonTitleColorFontNameSizeAlignmentLength(button, QString::fromLatin1(text), colour,
                                                                     QString::fromLatin1(font), size, alignment, 30);
    if (!tip.isEmpty())
        button->setToolTip(tip);
}

// The administrator's lock, drawn where the image "lock_new" would be.
void showLockImage(QLabel *label)
{
    // The property records the image's name, since the pixmap itself comes from the widget style
    // and carries none. The scaling forces 16 by 16 without regard to the aspect ratio.
    label->setProperty("imageName", QStringLiteral("lock_new"));
    label->setPixmap(qApp->style()->standardPixmap(QStyle::SP_DialogNoButton).scaled(16, 16));
}

} // namespace

// Runs from awakeFromNib and again on each viewWillAppear, so every step has to bear repeating. It
// does more than colour: it also hides the network drive ring, sets it back to 0, and refills the
// Full Disk Access window, creating that window on the first run.
void BackupViewController::setBackupSetButton()
{
    title(&mChangeBackupSetButtonMappedDrive, "Change...", "HelveticaNeue", 13, Qt::white);
    title(&mArchiveCleanupButton, "Archive Cleanup", "Helvetica-Bold", 13, named("PrimaryButtonsColor"),
          Qt::AlignRight);
    for (QAbstractButton *button : {&mSchBtn, &mScheduleBackupMappedDriveBtn})
        title(button, "Schedule", "HelveticaNeue", 14, Qt::white);
    for (QAbstractButton *button : {&mStartBackupImmdtly, &mStartMappedDriveBackupNow})
        title(button, "Backup Now", "HelveticaNeue", 14, Qt::white);
    HCUtilityStyling::systemAppearanceIsDarkMode();
    setButtonColor(named("PrimaryButtonsColor"), named("PrimaryAlternateButtonsColor"));
    setChangeButtonColor(named("ChangeButtonColor"), named("ChangeButtonsAlternateBGC"));
    setWhiteColourBtnInLightAndDarkMode_WithBackgroundColour(Qt::white, QColor(169, 214, 244), QColor(0, 113, 188));
    showLockImage(&mOnlineLockImage);
    BackupViewColors::fill(&mDummyViewMappedDrive, Qt::white);
    // Comes after setButtonColor, because the border of the summary panel's Close button is read
    // back from mColors.primary().
    styleTabWindows();
    hideCircularProgressForMappedDrive();
    setFullDiskAccessWindowLayout();
}

// Each window is asked for before it is touched, so a pass made before a window exists skips it.
void BackupViewController::styleTabWindows()
{
    if (mSummaryPanel) {
        SwatchButton *viewLog = mSummaryPanel->ViewLogButton();
        SwatchButton *close = mSummaryPanel->CloseButton();
        title(viewLog, "View Log", "HelveticaNeue", 14, QColor(0, 113, 188));
        title(close, "Close", "HelveticaNeue", 14, Qt::white);
        mColors.addWhiteButton(viewLog);
        mColors.addPrimaryButton(close);
        close->setBorder(mColors.primary(), 1);
        mColors.addBackgroundWindow(mSummaryPanel);
    }
    if (mArchiveCleanup && mArchiveCleanup->hasCleanupWindow()) {
        ArchiveCleanupWindow *window = mArchiveCleanup->cleanupWindow();
        title(window->mCleanupNowButton, "Cleanup Now", "HelveticaNeue-Bold", 13, Qt::white);
        mColors.addPrimaryButton(window->mCleanupNowButton);
        showLockImage(window->periodicCleanupLock);
        BackupViewColors::fill(window, named("BGColor"));
    }
    if (mArchiveCleanup && mArchiveCleanup->hasSelectiveWindow()) {
        SelectiveCleanupWindow *window = mArchiveCleanup->selectiveWindow();
        title(window->selectivecleanup, "Cleanup Now", "HelveticaNeue-Bold", 13, Qt::white);
        mColors.addPrimaryButton(window->selectivecleanup);
        mColors.addBackgroundWindow(window);
    }
    if (mArchiveCleanup && mArchiveCleanup->hasListWindow())
        mColors.addBackgroundWindow(mArchiveCleanup->listWindow());
    if (mBackupsetWindow)
        mColors.addBackgroundWindow(mBackupsetWindow);
}

// The four start buttons of both panes are registered before setPrimary, so the new colours arrive
// with the buttons already listed. The summary panel's Close button gets its border here too, as a
// border is set on the button itself and not through mColors.
void BackupViewController::setButtonColor(const QColor &color, const QColor &alternate)
{
    mColors.addPrimaryButton(&mStartBackupImmdtly);
    mColors.addPrimaryButton(&mSchBtn);
    mColors.addPrimaryButton(&mStartMappedDriveBackupNow);
    mColors.addPrimaryButton(&mScheduleBackupMappedDriveBtn);
    mColors.setPrimary(color, alternate);
    if (mSummaryPanel)
        mSummaryPanel->CloseButton()->setBorder(color, 1);
}

void BackupViewController::setChangeButtonColor(const QColor &color, const QColor &alternate)
{
    // A locked Change button keeps its locked look.
    if (!isChangeButtonLocked())
        mChangeBackupSetButton.setImageColor(color);
    // The normal swatch is read back from the button instead of taken from the parameter.
    // Unlocked, that is the colour set just above; locked, it is the colour the button already
    // had, and only the alternate is new.
    mChangeBackupSetButton.setSwatches(mChangeBackupSetButton.imageColor(), alternate);
    mChangeBackupSetButtonMappedDrive.setSwatches(color, alternate);
}

void BackupViewController::setWhiteColourBtnInLightAndDarkMode_WithBackgroundColour(const QColor &background,
                                                                                   const QColor &alternate,
                                                                                   const QColor &border)
{
    mColors.setWhite(background, alternate, border);
}

// Uses the background alone; the other two colours are accepted and ignored. The call to
// mKnowMorePanel() creates that panel if there is none yet, so it is registered before
// setBackground runs.
void BackupViewController::setCustomColor(const QColor &background, const QColor &, const QColor &)
{
    BackupViewColors::fill(&mDummyView, background);
    if (mHostView)
        BackupViewColors::fill(mHostView, background);
    mColors.addBackgroundWindow(mKnowMorePanel());
    mColors.setBackground(background);
}

void BackupViewController::viewWillAppear()
{
    ensureView();
    // The lock check goes ahead of the button colours, since setChangeButtonColor asks whether the
    // Change button is locked.
    checkFoOnlineBackupsetLock();
    setBackupSetButton();
    setCustomColor(named("WindowBackgroundColor"), named("PrimaryButtonsColor"), named("PrimaryAlternateButtonsColor"));
    // The selector names one object, as in "QFrame#headerBox". A bare QFrame rule would also reach
    // the labels inside the box, because QLabel derives from QFrame, and draw a border round each
    // of them. The object names are given while the view is laid out, hence ensureView first.
    const QString boxes = QStringLiteral("QFrame#%1 { background-color: %2; border: 1px solid %3; }");
    for (QFrame *box : {&mHeaderBox, &mMappedNetworkDriveHeaderBox})
        box->setStyleSheet(boxes.arg(box->objectName(), named("HeaderBoxColor").name(),
                                     named("BorderColorForOuterBox").name()));
    // setCustomColor has already filled the host view with the window colour; white is the last
    // fill it gets in this pass.
    if (mHostView)
        BackupViewColors::fill(mHostView, Qt::white);
    if (!isMappedBackupContainerBoxHidden())
        resetFDAControlFrames(true);
}

// Goes through the whole appearance pass, so a change of theme also builds the view if it was not
// built before.
void BackupViewController::themeChanged()
{
    // viewWillAppear restyles the buttons too.
    viewWillAppear();
    if (mProgressViewController)
        mProgressViewController->themeChanged();
}
