// The header of the tab area: the account, view-logs, upgrade and help
// buttons and the quota controls beside them, laid out by plan. The header
// is a row layout, so a hidden control leaves no gap: keeping and restoring
// the default frames is a relayout, and the rules only show, hide and
// enable.

#include "shell/OVTabViewController.h"

#include "backup/BackupViewController.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "restore/RemoteViewController.h"
#include "settings/SchedulerController.h"
#include "ui/OVLevelIndicator.h"
#include "shell/OVMainController.h"
#include "ui/OVNamedColors.h"
#include "shell/TabAreaRules.h"

#include <QLayout>

namespace {

const QColor kLinkBlue(0, 113, 188);

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

void styleButton(QPushButton *button, const QString &family, int points, bool bold)
{
    QFont font(family);
    font.setPointSize(points);
    font.setBold(bold);
    button->setFont(font);
}

// Colours of the light appearance by system version: named from 10.14 on.
QColor namedOr(const char *name, const QColor &before)
{
    // The name is looked up at each call, so a caller that runs again after a theme change gets
    // the colour of the new appearance; the fallback is fixed.
    return HCUtility::isMojaveOrLaterOS() ? OVNamedColors::color(QString::fromLatin1(name)) : before;
}

void paintBackground(QWidget *widget, const QColor &colour)
{
    // A child widget paints its Window colour only while auto fill is on, so setting the palette
    // alone would show nothing.
    widget->setAutoFillBackground(true);
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Window, colour);
    widget->setPalette(colours);
}

} // namespace

// Invalidating drops the row's cached sizes, so that the next pass counts just the controls that
// are not hidden, and updateGeometry tells the layout around the header that its own size hint may
// have changed. The controls move when the event loop handles the layout request, not inside this
// call.
void OVTabViewController::relayoutHeader()
{
    ensureView();
    if (QLayout *layout = mHeader->layout())
        layout->invalidate();
    mHeader->updateGeometry();
}

// No frame is stored, so this and resetDefaultFrame have the same effect and need neither pairing
// nor a fixed order.
void OVTabViewController::holdAllDefaultFrames()
{
    relayoutHeader();
}

void OVTabViewController::resetDefaultFrame()
{
    relayoutHeader();
}

// Undoes what an earlier rule hid, so the rule for the plan has to run after it to hide those
// controls again. The spinner is shown too, whether or not a request runs, while mQuotaLevel keeps
// its state.
void OVTabViewController::resetFramesBeforeUpdatingFrames()
{
    ensureView();
    for (QWidget *control : {static_cast<QWidget *>(mQuotaLabel), mQuotaTrigger,
                             static_cast<QWidget *>(mQuotaIndicator), static_cast<QWidget *>(mUpgrade)})
        control->show();
    relayoutHeader();
}

// The first matching branch wins: in a private cloud a "MobileOnly" user loses both the upgrade
// button and the level, elsewhere just the level. Branches that hide one control leave the other
// as it was, and none shows the level again, so a change of plan needs the controls shown
// beforehand.
void OVTabViewController::setButtonFrameAccordingToUserTypeForAccoutType(const QString &userKind, bool signedIn)
{
    ensureView();
    alignQuotaLabelRight();
    // Signed out, neither the kind of user nor the private cloud is looked at, and the level stays
    // as it was.
    if (!signedIn) {
        mUpgrade->hide();
        mViewLogs->show();
        resetDefaultFrame();
        return;
    }
    if (HCUtility::isPrivateCloud()) {
        mUpgrade->hide();
        mQuotaLevel->hide();
    } else if (userKind == QLatin1String("SubAccount") || userKind == QLatin1String("Unlimited")) {
        mUpgrade->hide();
    } else if (userKind == QLatin1String("MobileOnly")) {
        mQuotaLevel->hide();
    } else {
        mUpgrade->show();
        mViewLogs->setEnabled(true);
    }
    relayoutHeader();
}

// The upgrade button depends here on the sub-account flag alone, while
// setButtonFrameAccordingToUserTypeForAccoutType also weighs the plan and the private cloud.
// Whichever of the two ran last decides whether the button shows.
void OVTabViewController::updateUI()
{
    ensureView();
    mLogin->show();
    mViewLogs->show();
    if (User::sharedUser()->mIsSubAccount()) {
        mUpgrade->hide();
    } else {
        mUpgrade->show();
        mViewLogs->setEnabled(true);
    }
    mQuotaLabel->show();
    mList->setEnabled(true);
    mShowLoginPanel->show();
    mLoginOffer->hide();
    mLoginOfferButton->hide();
    relayoutHeader();
}

void OVTabViewController::hideUpgradeButton()
{
    ensureView();
    // No relayout call is needed, because hiding a widget makes Qt invalidate the layout that
    // holds it.
    mUpgrade->hide();
}

void OVTabViewController::showUpgradeButton()
{
    ensureView();
    mUpgrade->show();
}

void OVTabViewController::hideViewLogsButton()
{
    ensureView();
    mViewLogs->hide();
}

// Gives the object names in the order of the row, so a control without an object name appears as
// an empty string. A header without a layout gives an empty list.
QStringList OVTabViewController::shownHeaderControls()
{
    ensureView();
    QStringList shown;
    QLayout *row = mHeader->layout();
    for (int index = 0; row && index < row->count(); ++index) {
        QWidget *control = row->itemAt(index)->widget();
        // Spacers in the row have no widget and are passed over. isHidden asks for the control's
        // own state, so the answer holds even while the window is not on screen, where isVisible
        // would be false for all of them.
        if (control && !control->isHidden())
            shown << control->objectName();
    }
    return shown;
}

// Runs on every viewWillAppear, and through it on every theme change, so each step has to bear
// repeating. That is how the colours follow the theme: a style sheet holds its colour as fixed
// text and has to be built anew.
void OVTabViewController::setUpButtons()
{
    ensureView();
    for (QWidget *white : {mLoginContainer, static_cast<QWidget *>(mLoginOfferButton)})
        paintBackground(white, Qt::white);
    styleButton(mLogin, QStringLiteral("HelveticaNeue"), 14, false);
    // name() writes the colour as #rrggbb, so the link blue of 0, 113, 188 goes into the style
    // sheet as #0071bc.
    mLogin->setStyleSheet(QStringLiteral("color: %1; text-align: right;").arg(kLinkBlue.name()));
    if (!mLogin->text().isEmpty())
        mLogin->setText(TabAreaRules::accountTitleShown(mLogin->text()));

    mLoginOfferButton->setText(HCLocalizedString(QStringLiteral("Login to your account")));
    styleButton(mLoginOfferButton, QStringLiteral("HelveticaNeue"), 14, false);
    mLoginOfferButton->setStyleSheet(
        QStringLiteral("color: %1;").arg(namedOr("ColoredFont", kLinkBlue).name()));

    mUpgrade->setText(HCLocalizedString(QStringLiteral("Upgrade")));
    styleButton(mUpgrade, QStringLiteral("HelveticaNeue"), 12, true);
    // Both colours are filled in by one arg call, the normal one as %1 and the pressed one as %2.
    // Before 10.14 they come out as #f35f5c and #bf3a37.
    mUpgrade->setStyleSheet(
        QStringLiteral("QPushButton { color: white; background: %1; border-radius: 4px; padding: 3px 10px; }"
                       "QPushButton:pressed { background: %2; }")
            .arg(namedOr("UpgradeButtonBGC", QColor(243, 95, 92)).name(),
                 namedOr("UpgradeButtonAlternateBGC", QColor(191, 58, 55)).name()));

    mViewLogs->setText(HCLocalizedString(QStringLiteral("View Logs")));
    styleButton(mViewLogs, QStringLiteral("HelveticaNeue"), 12, false);
    // %1 stands twice, so the text and the border take the same blue from one argument.
    mViewLogs->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: white; border: 1.2px solid %1; border-radius: 4px; "
                       "padding: 3px 10px; } QPushButton:pressed { background: %2; }")
            .arg(kLinkBlue.name(), namedOr("ViewLogAlternateBGC", QColor(169, 214, 244)).name()));

    // A plain quota text shows whole up to 29 characters; the tooltip keeps
    // it all. The link of a failed request is left as it is.
    if (mQuotaLabel->textFormat() != Qt::RichText) {
        const QString full = mQuotaLabel->text();
        mQuotaLabel->setToolTip(full);
        mQuotaLabel->setText(TabAreaRules::quotaTextShown(full));
    }
    alignQuotaLabelRight();
}

// Before 10.14 the tab view is grey; from then on the whole view is white.
void OVTabViewController::viewWillAppear()
{
    setUpButtons();
    if (HCUtility::isMojaveOrLaterOS())
        paintBackground(view(), Qt::white);
    else
        paintBackground(mStack, Qt::lightGray);
    alignQuotaLabelRight();
    view()->update();
}

void OVTabViewController::themeChanged()
{
    // The style sheets and fonts are set before the relayout, since padding and font size count in
    // the buttons' size hints.
    viewWillAppear();
    relayoutHeader();
    mStack->update();
}

// --- Visual help ---

void OVTabViewController::hideVisualHelp()
{
    ensureView();
    mVisualHelp->setChecked(false);
    mVisualHelp->hide();
    displayGuide(false);
    // The button and the tab area's own guide are already closed here, so they go away even
    // without a main controller; just the guide of the tab in front needs one.
    OVMainController *main = mainController();
    if (!main)
        return;
    switch (selectedRow()) {
    case 4:
        hideLocalBackupVisualHelp();
        break;
    case 0:
        if (BackupViewController *backup = main->mBackupViewController()) {
            emit stepTaken(QStringLiteral("backup.displayGuide:0"));
            backup->displayGuide(false);
        }
        break;
    case 1:
        if (RemoteViewController *remote = main->mRemoteViewController()) {
            // Closing sets this flag and displayVisualHelp clears it, in both cases before the
            // guide itself is switched.
            remote->setRemoteGuideCalledOnce(true);
            remote->displayGuide(false);
        }
        break;
    default:
        break;
    }
}

// The button's action: the guide of the tab in front, unless a job runs.
void OVTabViewController::displayVisualHelp(bool on)
{
    ensureView();
    // While a job runs the button does nothing in either direction, closing included. A direct
    // call of hideVisualHelp is not held back.
    if (isBackuporRestoreIsInProgress())
        return;
    if (!on) {
        hideVisualHelp();
        return;
    }
    OVMainController *main = mainController();
    if (!main)
        return;
    switch (selectedRow()) {
    case 2:
        if (SchedulerController *scheduler = main->schedulerController()) {
            // The flag is cleared before the guide is asked for, as it is for the remote guide
            // below.
            scheduler->setMSchedulerGuideCalledOnce(false);
            scheduler->displaySchedulerGuide(true);
        }
        break;
    case 1:
        if (RemoteViewController *remote = main->mRemoteViewController()) {
            remote->setRemoteGuideCalledOnce(false);
            remote->displayGuide(true);
        }
        trace(QStringLiteral("mRemoteGuideCalledOnce  displayVisualHelp  == NO"));
        break;
    case 0:
        if (BackupViewController *backup = main->mBackupViewController()) {
            emit stepTaken(QStringLiteral("backup.displayGuide:1"));
            backup->displayGuide(true);
        }
        // The backup tab opens two guides, its own and that of the tab area; hideVisualHelp closes
        // the latter whatever row is selected.
        displayGuide(true);
        break;
    default:
        break;
    }
}

// The value is taken only while the backup controller confirms the check. Otherwise the flag keeps
// its old value, also when the call passes false.
void OVTabViewController::setDisplayRefreshGuide(bool display)
{
    OVMainController *main = mainController();
    BackupViewController *backup = main ? main->mBackupViewController() : nullptr;
    if (backup && backup->isBackupRunningChkForRefreshGuide())
        mDisplayRefreshGuideFlag = display;
}
