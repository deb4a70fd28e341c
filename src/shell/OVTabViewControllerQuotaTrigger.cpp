#include "shell/OVTabViewController.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/rules/AlertPanelRules.h"
#include "shell/OVMainController.h"

#include <QMouseEvent>

namespace {

// The area of the tab list that the offer's catcher covers, in the window.
const QRect kHideStatusArea(6, 112, 210, 270);

} // namespace

// The quota trigger (and the offer's catcher) report their presses here.
void OVTabViewController::viewWasClicked(QMouseEvent *event)
{
    ensureView();
    if (event && !kHideStatusArea.contains(event->scenePosition().toPoint()))
        hideEnableAllScheduleJobsWindow();
    if (mIsEnableScheduledJobsButtonVisible) {
        hideEnableAllScheduleJobsWindow();
        return;
    }
    recalculateQuotaOnClick();
}

void OVTabViewController::recalculateQuotaOnClick()
{
    OVMainController *main = mainController();
    if (!main)
        return;
    if (!mQuotaIndicator->isHidden() && mQuotaLabel->text().contains(QLatin1String("calculating"), Qt::CaseInsensitive))
        return;
    if (User::sharedUser()->isZarnUser()) {
        // Runs of the utility may end out of order, and an older result must
        // not replace a newer one in the quota file.
        if (isQuotaRequestRunning())
            return;
        showQuotaSpinner(true);
        requestQuota(mQuotaFromFile.shouldCallQuotaFromFile(mClock()) ? QStringLiteral("FromFile") : QString());
        return;
    }
    if (main->ldbDetailForKey(QStringLiteral("isLDBOperationInProgress")).toBool() || mIsLDBDownloading
        || main->isJobInProgress())
        return;
    const qint64 answer = main->askUser(
        HCLocalizedString(QStringLiteral("Recalculating quota may take some time based on your account size. The "
                                         "quota field will automatically update when it is complete.")),
        {HCLocalizedString(QStringLiteral("OK")), HCLocalizedString(QStringLiteral("Cancel"))});
    // One recalculation a day of the process's run.
    if (answer != AlertAnswer::kFirstButton || mQuotaCheckOnceInADay)
        return;
    mQuotaCheckOnceInADay = true;
    showQuotaSpinner(true);
    mIsLDBDownloading = true;
    main->setLDBDetailForKey(false, QStringLiteral("Should perform listing for recalculate"));
    main->setLDBDetailForKey(false, QStringLiteral("Is listing done for recalculate"));
    main->notifyDaemonWithOpCodeForbackupset(QStringLiteral("quta"));
    const QString text = HCLocalizedString(QStringLiteral("Recalculating Quota..."));
    setQuotaText(text, text);
}

void OVTabViewController::requestQuota(const QString &commandType)
{
    if (OVMainController *main = mainController())
        main->calQuota(commandType);
}

void OVTabViewController::allowUserToCheckQuotaOnceInADay()
{
    mQuotaCheckOnceInADay = false;
}

void OVTabViewController::enableCalQuota()
{
    ensureView();
    mQuotaTrigger->show();
}

void OVTabViewController::disableCalQuota()
{
    ensureView();
    mQuotaTrigger->hide();
}
