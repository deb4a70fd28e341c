// The quota in the tab area: the callbacks of the quota requests that the
// main controller starts, the rules that choose the label, and the level bar
// and spinner. The requests call back on the main thread, so the store
// update is a direct call.

#include "shell/OVTabViewController.h"

#include "backup/DedupBackupContainerViewController.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/net/CGIQuotaController.h"
#include "ui/OVLevelIndicator.h"
#include "shell/OVMainController.h"
#include "session/QuotaFigures.h"
#include "session/QuotaFile.h"
#include "storage/operations/ZarnQuotaCalculation.h"
#include "storage/operations/ZarnQuotaController.h"

namespace {

// These keys belong to a request's output, which counts in bytes. The stored figures use the keys
// of QuotaFile and count in megabytes.
const QString kUsedKey = QStringLiteral("usedquota");
const QString kTotalKey = QStringLiteral("totalquota");
const QString kClickToCalculate = QStringLiteral("Click to calculate used quota");

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

// The format is translated before it is filled, so the lookup key is the text with its
// placeholders and a translation has to keep them.
QString filled(const char *format, const QStringList &arguments)
{
    return TextFormat::fill(HCLocalizedString(QString::fromLatin1(format)), arguments);
}

QString usedSpaceText(double bytes)
{
    return filled("Used space: %@", {QuotaFigures::sizeText(bytes)});
}

// Both figures go out as text in megabytes, so callers have to divide bytes by kBytesPerMB first.
QVariantMap storedFigures(double usedMB, double totalMB)
{
    return {{QuotaFile::kUsed, QuotaFigures::lfText(usedMB)}, {QuotaFile::kTotal, QuotaFigures::lfText(totalMB)}};
}

// An ended request leaves the controller at once: its children are the
// requests still running.
void release(QObject *request)
{
    if (!request)
        return;
    request->setParent(nullptr);
    // The request may be the very object whose code is making this call, so deleting it has to
    // wait for the event loop.
    request->deleteLater();
}

} // namespace

// Going back to plain text also ends the link look of a failed request. setUpButtons tells the two
// apart by this format and shortens just the plain one.
void OVTabViewController::setQuotaText(const QString &text, const QString &tooltip)
{
    ensureView();
    mQuotaLabel->setTextFormat(Qt::PlainText);
    mQuotaLabel->setText(text);
    mQuotaLabel->setToolTip(tooltip);
}

// The signal goes out at every call, even when the percentage has not changed.
void OVTabViewController::setQuotaPercentage(long percentage)
{
    ensureView();
    mQuotaLevel->setPercentage(percentage);
    mQuotaLevel->update();
    emit quotaPercentageSet(percentage);
}

void OVTabViewController::showQuotaSpinner(bool shown)
{
    ensureView();
    mQuotaIndicator->setVisible(shown);
}

void OVTabViewController::alignQuotaLabelRight()
{
    ensureView();
    mQuotaLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// Works only if a request is created as a direct child of this controller and released when it
// ends. A request that kept its parent would count as running and block the next click on the
// quota.
bool OVTabViewController::isQuotaRequestRunning() const
{
    return !findChildren<ZarnQuotaController *>(Qt::FindDirectChildrenOnly).isEmpty()
           || !findChildren<ZarnQuotaCalculation *>(Qt::FindDirectChildrenOnly).isEmpty();
}

// Passes no command type and does not look for a running request; a caller that cares has to ask
// isQuotaRequestRunning first.
void OVTabViewController::reCalculateQuota()
{
    if (OVMainController *main = mainController())
        main->calQuota(QString());
}

bool OVTabViewController::shouldShowScanningUI()
{
    ensureView();
    OVMainController *main = mainController();
    DedupBackupContainerViewController *container = main ? main->mDedupBackupContainerViewController() : nullptr;
    // The selected side is read from the name of the radio button's image, so renaming that image
    // would turn the answer to false.
    return mList->currentRow() == 0 && container
        && container->onlineBackupRadioButtonImageName() == QLatin1String("radio_btn_slctd");
}

// The label of a result, the first matching row winning: plans without a
// fixed quota and sub-accounts see what they use, the others see it against
// their total.
void OVTabViewController::showQuotaFigures(double usedBytes, double totalBytes)
{
    User *user = User::sharedUser();
    const QString plan = user->mAccountPlanType();
    // A sub-account of another kind of user is not caught here and sees its use against the total,
    // unless its plan is one of the two named.
    const bool usedOnly = plan == QLatin1String("MobileOnly") || plan == QLatin1String("Unlimited")
        || (user->isZarnUser() && user->mIsSubAccount());
    QString text;
    QString tooltip;
    QString traced;
    // Zero is read as a result that is not there yet, so the label speaks of calculating while the
    // tooltip already gives the zero.
    if (usedOnly && usedBytes == 0) {
        text = HCLocalizedString(QStringLiteral("Calculating Quota..."));
        tooltip = usedSpaceText(0);
    } else if (usedOnly) {
        text = tooltip = usedSpaceText(usedBytes);
    } else if (usedBytes == 0 || totalBytes == 0) {
        text = tooltip = filled("Quota: %@", {QuotaFigures::sizeText(totalBytes)});
    } else {
        const QStringList sizes{QuotaFigures::sizeText(usedBytes), QuotaFigures::sizeText(totalBytes)};
        text = tooltip = filled("%@ of %@ used", sizes);
        // The log line skips the translation, so it reads the same in each language.
        traced = TextFormat::fill(QStringLiteral("Quota Details : %@ of %@ used"), sizes);
    }
    setQuotaText(text, tooltip);
    trace(traced.isEmpty() ? text : traced);
}

// A level of exactly 100 already counts as exceeded, while 99 does not. Sub-accounts and business
// users get the bar without the message. The bar is set first, so it is right by the time the
// message appears, and no limit is kept here on how often the message comes.
void OVTabViewController::showLevelAndAlert(double usedMB, double totalMB)
{
    const long level = QuotaFigures::percentage(usedMB, totalMB);
    setQuotaPercentage(level);
    OVMainController *main = mainController();
    if (level >= 100 && main && !main->isSubAccount() && !User::sharedUser()->isBusinessUser())
        main->displayQuotaExceedMessage();
}

// This also ends the spinner, which is why the callbacks that succeed do not hide it themselves.
void OVTabViewController::storeFigures(double usedMB, double totalMB)
{
    const QVariantMap figures = storedFigures(usedMB, totalMB);
    trace(QStringLiteral("Quota detail dict :%1")
              .arg(QStringLiteral("{USEDQUOTASIZE = %1; TOTALQUOTASIZE = %2}")
                       .arg(figures.value(QuotaFile::kUsed).toString(), figures.value(QuotaFile::kTotal).toString())));
    showQuotaSpinner(false);
    if (OVMainController *main = mainController())
        main->updateQuotaDetails(figures);
}

// --- The transfer utility ---

void OVTabViewController::ZarnQuotaCalculationDidFinishSuccessfullyWithOutput(ZarnQuotaController *controller,
                                                                            const QVariantMap &output)
{
    const double usedBytes = QuotaFigures::number(output.value(kUsedKey));
    double totalBytes = 0;
    // The quota file of the utility has no reliable total: the sign-in
    // reply's stays.
    if (controller && controller->mCommandType() == QLatin1String("FromFile")) {
        totalBytes = QuotaFigures::number(mTotalQuotaBytes);
    } else {
        totalBytes = QuotaFigures::number(output.value(kTotalKey));
        // Kept for later results of type "FromFile": after a full result with a total of 1000
        // bytes, a file result of 250 used bytes is shown against that 1000. A null controller is
        // treated like a full result.
        mTotalQuotaBytes = output.value(kTotalKey).toString();
    }
    // The members stay in megabytes because the other callbacks fall back on them when a reply
    // gives zero; they multiply by kBytesPerMB to get bytes again.
    mZarnUsedQuotaMB = usedBytes / QuotaFigures::kBytesPerMB;
    mZarnTotalQuotaMB = totalBytes / QuotaFigures::kBytesPerMB;
    showLevelAndAlert(mZarnUsedQuotaMB, mZarnTotalQuotaMB);
    showQuotaFigures(usedBytes, totalBytes);
    storeFigures(mZarnUsedQuotaMB, mZarnTotalQuotaMB);
    // Comes last, as the command type of the controller is still read above.
    release(controller);
}

// Only the label, its tooltip and the spinner change; the last figures and the level stay for
// later use.
void OVTabViewController::ZarnQuotaCalculationDidFailWithError(const QString &, ZarnQuotaController *controller)
{
    ensureView();
    const QString text = HCLocalizedString(kClickToCalculate);
    // The format is set before the text, so the markup is read as such. It also marks the failure
    // for setUpButtons, which must not cut the markup short.
    mQuotaLabel->setTextFormat(Qt::RichText);
    mQuotaLabel->setText(QStringLiteral("<a href=\"calculate\" style=\"color:#0000ff; font-family:Helvetica; "
                                        "font-size:13px; text-decoration:none\">%1</a>")
                             .arg(text.toHtmlEscaped()));
    // Only the look of a link: the press goes on to the quota area around
    // the label, whose click asks again.
    mQuotaLabel->setToolTip(text);
    showQuotaSpinner(false);
    release(controller);
}

// A cancelled run leaves the label, the level and the last figures as they were.
void OVTabViewController::ZarnQuotaCalculationDidCancel(ZarnQuotaController *controller)
{
    showQuotaSpinner(false);
    release(controller);
}

// --- The REST call of a private cloud ---

void OVTabViewController::ZarnRestQuotaCalculationDidFinishSuccessfullyWithOutput(const QVariantMap &output)
{
    ensureView();
    const double usedBytes = QuotaFigures::number(output.value(kUsedKey));
    const double totalBytes = QuotaFigures::number(output.value(kTotalKey));
    // A reply of zero falls back on the last used figure, turned from megabytes into bytes: with
    // 30 MB known, the label says 30 MB.
    const QString text = usedSpaceText(usedBytes == 0 ? mZarnUsedQuotaMB * QuotaFigures::kBytesPerMB : usedBytes);
    setQuotaText(text, text);
    storeFigures(usedBytes / QuotaFigures::kBytesPerMB, totalBytes / QuotaFigures::kBytesPerMB);
    // The level is not worked out anew for this reply; the bar is just painted again.
    mQuotaLevel->update();
    // The request does not say which one it was: release whichever ended.
    for (ZarnQuotaCalculation *request : findChildren<ZarnQuotaCalculation *>(Qt::FindDirectChildrenOnly)) {
        // findChildren gave a list of its own, so taking a request from its parent does not
        // disturb the loop. A request has to report that it stopped before it calls back, or it
        // would stay a child and count as running.
        if (!request->isRunning())
            release(request);
    }
}

void OVTabViewController::ZarnRestQuotaCalculationDidFailWithError(const QString &, ZarnQuotaCalculation *controller)
{
    bool readable = false;
    const QVariantMap stored = QuotaFile(OVSupportFileManager::ovFileManager()->pathForApplicationFile(
                                             ApplicationFile::UserDetailsPath))
                                   .read(&readable);
    // The last stored figure stands in for the missing reply. It is in megabytes, so a stored 50
    // becomes 50 times kBytesPerMB for usedSpaceText. An unreadable file leaves the label as it
    // was.
    if (readable) {
        const QString text = usedSpaceText(QuotaFigures::number(stored.value(QuotaFile::kUsed)) * QuotaFigures::kBytesPerMB);
        setQuotaText(text, text);
    }
    showQuotaSpinner(false);
    release(controller);
}

void OVTabViewController::ZarnRestQuotaCalculationDidCancel(ZarnQuotaCalculation *controller)
{
    showQuotaSpinner(false);
    release(controller);
}

// --- The CGI request, which no path sends ---

void OVTabViewController::CGIQuotaCalculationDidFinishSuccessfullyWithOutput(const QVariantMap &output)
{
    double usedBytes = QuotaFigures::number(output.value(kUsedKey));
    double totalBytes = QuotaFigures::number(output.value(kTotalKey));
    mTotalQuotaBytes = output.value(kTotalKey).toString();
    // Each figure falls back on its own: with 30 MB known, a reply of zero used and a valid total
    // shows 30 MB against the new total. The merged pair then replaces the members below.
    if (usedBytes == 0)
        usedBytes = mZarnUsedQuotaMB * QuotaFigures::kBytesPerMB;
    if (totalBytes == 0)
        totalBytes = mZarnTotalQuotaMB * QuotaFigures::kBytesPerMB;
    mZarnUsedQuotaMB = usedBytes / QuotaFigures::kBytesPerMB;
    mZarnTotalQuotaMB = totalBytes / QuotaFigures::kBytesPerMB;
    showLevelAndAlert(mZarnUsedQuotaMB, mZarnTotalQuotaMB);
    showQuotaFigures(usedBytes, totalBytes);
    storeFigures(mZarnUsedQuotaMB, mZarnTotalQuotaMB);
}

void OVTabViewController::CGIQuotaCalculationDidFailWithError(const QString &, CGIQuotaController *)
{
    if (mZarnUsedQuotaMB == 0 && mZarnTotalQuotaMB == 0)
        return;
    // One figure other than zero is enough to show and store the last result again, without a new
    // level or alert.
    showQuotaFigures(mZarnUsedQuotaMB * QuotaFigures::kBytesPerMB, mZarnTotalQuotaMB * QuotaFigures::kBytesPerMB);
    storeFigures(mZarnUsedQuotaMB, mZarnTotalQuotaMB);
}
