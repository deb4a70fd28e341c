// The status line under the tab list: the file the daemon scans,
// "Initializing..." and the countdown to the next scheduled backup.

#include "backup/BackupViewController.h"

#include "backup/DedupBackupContainerViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "platform/MainThread.h"
#include "session/AccountFiles.h"
#include "session/TimerDetails.h"

#include <QFile>
#include <QFontMetrics>

namespace {

// One space, not an empty string: showCountdownText() needs a non-empty tab label before it writes
// there, while mappedDriveAdded() treats a text of up to one character as nothing to show.
const QString kBlank = QStringLiteral(" ");
// Below this the scanned name would say nothing; a label not yet laid out
// reports less.
constexpr int kMinimumScanningWidth = 360;

// The position of the backup row depends on the plan type: row 1 for type 1, row 0 for the others.
int backupRow()
{
    return HCUtility::getTabViewPlanType() == 1 ? 1 : 0;
}

QString boldText(const QString &text)
{
    return QStringLiteral("<span style=\"font-weight:bold; font-size:12pt\">%1</span>").arg(text.toHtmlEscaped());
}

QString countdownColour()
{
    // name() gives #rrggbb and would lose the transparency, so a colour that is not opaque is
    // written as rgba. The alpha has two significant digits: 128 of 255 is 0.50196 and becomes
    // 0.5.
    const QColor colour = BackupViewColors::textColor(BackupViewColors::Text::ColoredFont);
    if (colour.alpha() == 255)
        return colour.name();
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(colour.red())
        .arg(colour.green())
        .arg(colour.blue())
        .arg(QString::number(colour.alphaF(), 'g', 2));
}

void setRichText(QLabel *label, const QString &html)
{
    label->setTextFormat(Qt::RichText);
    label->setText(html);
}

void setPlainBlank(QLabel *label, const QString &text)
{
    // The labels switch between rich and plain text, so the format is set back along with the
    // text. The tooltip goes too, as it may still hold the last scanned file name.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setToolTip(QString());
}

} // namespace

// --- Neighbours the status line asks ---

QLabel *BackupViewController::tabTimerDisplay() const
{
    // The neighbour callbacks are optional, so callers must expect a null label here.
    return mNeighbours.tabTimerDisplay ? mNeighbours.tabTimerDisplay() : nullptr;
}

int BackupViewController::tabListSelectedRow() const
{
    // backupRow() is 0 or 1, so -1 never matches it and a missing tab list counts as another row
    // being selected.
    return mNeighbours.tabListSelectedRow ? mNeighbours.tabListSelectedRow() : -1;
}

int BackupViewController::tabListSelectedItem() const
{
    return mNeighbours.tabListSelectedItem ? mNeighbours.tabListSelectedItem() : -1;
}

bool BackupViewController::tabListBackupRowSelected() const
{
    return mNeighbours.tabListBackupRowSelected && mNeighbours.tabListBackupRowSelected();
}

bool BackupViewController::onlineBackupRadioShowsSelected() const
{
    DedupBackupContainerViewController *container =
        mNeighbours.dedupBackupContainer ? mNeighbours.dedupBackupContainer() : nullptr;
    // The radio button's state is read from the name of its image, so renaming that image would
    // make this return false.
    return container && container->onlineBackupRadioButtonImageName() == QLatin1String("radio_btn_slctd");
}

QString BackupViewController::mRestoreDeviceId() const
{
    return mNeighbours.restoreDeviceId ? mNeighbours.restoreDeviceId() : QString();
}

// --- The labels ---

bool BackupViewController::shouldShowScanningUI() const
{
    return onlineBackupRadioShowsSelected() && tabListSelectedRow() == backupRow();
}

bool BackupViewController::onlineBackupRuns() const
{
    // mBackupRunningFlag alone does not tell which set is running, so a network-drive backup is
    // ruled out here.
    return mBackupRunningFlag && !mIsNetworkDriveBackup;
}

QLabel *BackupViewController::statusLabel()
{
    // The container's label is a member and always exists. The tab's label can be null, so callers
    // test the result.
    return mMappedDriveAddedFlag ? &mContainerTimerDisplay : tabTimerDisplay();
}

void BackupViewController::hideTimerInfoButton()
{
    mTimerInfoButton.setToolTip(QString());
    mTimerInfoButton.setHidden(true);
}

void BackupViewController::hideBackupTimerDisplays()
{
    for (QLabel *display : {tabTimerDisplay(), &mContainerTimerDisplay}) {
        if (display) {
            display->setHidden(true);
            display->setToolTip(QString());
        }
    }
}

void BackupViewController::clearStatusLabels()
{
    if (QLabel *tab = tabTimerDisplay())
        setPlainBlank(tab, kBlank);
    // The container's label becomes empty while the tab's keeps one space, which
    // showCountdownText() relies on.
    setPlainBlank(&mContainerTimerDisplay, QString());
    hideTimerInfoButton();
}

void BackupViewController::showEnumerationProgressWithDetails(const QVariant &details, int running)
{
    clearStatusLabels();
    QLabel *tab = tabTimerDisplay();
    const QVariantMap map = details.toMap();
    if (!map.isEmpty() && mIsBackupsetEnumerationInProgress) {
        // Both labels have been cleared by now, so on another row no stale file name is left
        // behind.
        if (tabListSelectedItem() != backupRow())
            return;
        QLabel *label = statusLabel();
        if (!label)
            return;
        const QString fileName = map.value(QStringLiteral("fileName")).toString();
        const QString prefix = QStringLiteral("Scanning :");
        const QFontMetrics metrics(label->font());
        // The name gets what the prefix leaves over, measured in the label's own font. A label 100
        // wide counts as 360, so with a prefix of 80 the name has 280. The result may go below
        // zero in a large font, hence the qMax() in the next step.
        const int width = qMax(label->width(), kMinimumScanningWidth) - metrics.horizontalAdvance(prefix + kBlank);
        // Elided as plain text first, so that no markup is cut in half.
        const QString shown = metrics.elidedText(fileName, Qt::ElideMiddle, qMax(width, 0));
        label->setHidden(!shouldShowScanningUI());
        // The label may show a shortened name, so the tooltip carries the full one.
        label->setToolTip(fileName);
        setRichText(label, boldText(prefix) + QStringLiteral(" ") + shown.toHtmlEscaped());
        return;
    }
    // No file to show, but something other than the online backup is running: the tab's label
    // stays visible with its blank text. In the remaining cases both labels are hidden.
    if (running && !onlineBackupRuns() && shouldShowScanningUI()) {
        if (tab)
            tab->setHidden(false);
        return;
    }
    if (tab)
        tab->setHidden(true);
    mContainerTimerDisplay.setHidden(true);
}

void BackupViewController::setInitializingDBStatus()
{
    clearStatusLabels();
    QLabel *tab = tabTimerDisplay();
    // A running online backup gets no "Initializing..." text; the labels stay cleared.
    if (onlineBackupRuns()) {
        if (tab)
            tab->setHidden(true);
        return;
    }
    if (tab)
        tab->setHidden(!shouldShowScanningUI());
    resetFDAControls();
    if (QLabel *label = statusLabel())
        setRichText(label, boldText(QStringLiteral("Initializing...")));
}

// --- The countdown ---

QString BackupViewController::timerStringText(qint64 count, bool inSeconds)
{
    // From 2 upwards the number is shown; 1, 0 and negative counts share the singular text. So 5
    // in minutes gives "within 5 minutes" and 1 gives "within a minute".
    if (count >= 2)
        return (inSeconds ? QStringLiteral("Your Backup will start within %1 seconds")
                          : QStringLiteral("Your Backup will start within %1 minutes"))
            .arg(count);
    return inSeconds ? QStringLiteral("Your Backup will start within a second")
                     : QStringLiteral("Your Backup will start within a minute");
}

void BackupViewController::updateTimerDetails(const QVariant &details)
{
    const TimerDetails read = TimerDetails::read(details);
    // No countdown in the details: the seconds timer stops, and the container's blank label takes
    // the place of the tab's.
    if (!read.present) {
        invalidateSecondsTimer();
        mContainerTimerDisplay.setHidden(false);
        if (QLabel *tab = tabTimerDisplay())
            tab->setHidden(true);
        return;
    }
    const qint64 count = read.timerCount;
    const bool inSeconds = read.inSeconds;
    // The last minute is counted here in seconds. A count of 1 in minutes starts the timer once:
    // isRunning() keeps a repeated notice from restarting it, and inSeconds keeps the timer's own
    // ticks from doing so.
    if (count == 1 && !inSeconds && !mBackupTimer.isRunning() && !onlineBackupRuns()) {
        if (isLocalBackupRunning()) {
            invalidateSecondsTimer();
            return;
        }
        mBackupTimer.setTickAction([this] { updateTimerDetailsInSeconds(); });
        mBackupTimer.start();
    }
    // Both values go through one arg() call, so a percent sign in the text would not be taken for
    // a placeholder.
    const QString html = QStringLiteral("<span style=\"font-size:14pt; color:%1\">%2</span>")
                             .arg(countdownColour(), timerStringText(count, inSeconds).toHtmlEscaped());
    showCountdownText(html);
}

void BackupViewController::showCountdownText(const QString &html)
{
    QLabel *tab = tabTimerDisplay();
    if (tabListBackupRowSelected() && !mMappedDriveAddedFlag) {
        if (!tab)
            return;
        if (mBackupRunningFlag) {
            tab->setHidden(true);
        } else if (!tab->text().isEmpty() && shouldShowScanningUI()) {
            setRichText(tab, html);
            tab->setHidden(false);
            mContainerTimerDisplay.setHidden(true);
        } else {
            tab->setHidden(true);
        }
        return;
    }
    setRichText(&mContainerTimerDisplay, html);
    mContainerTimerDisplay.setHidden(false);
    if (tab)
        tab->setHidden(true);
}

void BackupViewController::updateTimerDetailsInSeconds()
{
    // A local backup that has begun ends the countdown, unless the running one is a network-drive
    // backup.
    if (isLocalBackupRunning() && !mIsNetworkDriveBackup) {
        invalidateSecondsTimer();
        return;
    }
    const qint64 left = mBackupTimer.decrement();
    // The tick uses the same path as a notice with details. With 5 left the text says "within 5
    // seconds", with 1 "within a second", and at 0 endCountdown() clears it.
    updateTimerDetails(QVariantMap{{QStringLiteral("timerCount"), left}, {QStringLiteral("inSeconds"), 1}});
    if (left < 1)
        endCountdown();
}

void BackupViewController::endCountdown()
{
    clearStatusLabels();
    // Must follow clearStatusLabels(), which sets this label to an empty string.
    mContainerTimerDisplay.setText(kBlank);
    mBackupTimer.stop();
}

void BackupViewController::invalidateSecondsTimer()
{
    // The countdown stops at once from any thread; the labels are the main
    // thread's.
    mBackupTimer.stop();
    if (!platform::MainThread::isCurrent()) {
        // Queued to the thread of this object, so the labels may still show the old text for a
        // moment after the call returns.
        QMetaObject::invokeMethod(this, [this] { clearStatusLabels(); }, Qt::QueuedConnection);
        return;
    }
    clearStatusLabels();
}

void BackupViewController::mappedDriveAdded()
{
    const QString path = OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::ExpendCollapse);
    // Without the flags file no mapped drive counts as selected, and the labels are left as they
    // are.
    if (!QFile::exists(path)) {
        mMappedDriveAddedFlag = false;
        return;
    }
    const QVariantMap flags = AccountFiles::of(session()).expandFlags();
    QLabel *tab = tabTimerDisplay();
    if (flags.value(QStringLiteral("IsMappedDriveSelectedForBackup")).toString() == QLatin1String("YES")) {
        mMappedDriveAddedFlag = true;
        if (tab)
            tab->setHidden(true);
        return;
    }
    mMappedDriveAddedFlag = false;
    // Hides the label for an empty text and for the single space of kBlank; "Initializing..." or a
    // countdown keeps it visible.
    if (tab)
        tab->setHidden(tab->text().size() <= 1);
}
