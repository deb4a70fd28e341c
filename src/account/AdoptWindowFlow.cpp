/*
 * Decides which adopt window opens, what it says and where each button or result leads, leaving
 * the dialogs to a runner and the device operations to the main controller. Actions that start
 * work do nothing while such an operation runs; otherwise they close windows and ask the
 * controller to create or link. The outcome returns through the success and failure methods, which
 * store their labels before running a window, because a run can last as long as its modal session.
 * mCurrentWindow keeps the route taken: 0 from the choice window, 1 from the device list, 2 for a
 * replacement, -1 after a failed adoption.
 */
#include "account/AdoptWindowFlow.h"

#include "account/AdoptWindowMainController.h"
#include "session/DeviceNickname.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/core/TextFormat.h"
#include "foundation/system/HCUtilityMachine.h"
#include "storage/utility/DeviceIdentifier.h"

#include <algorithm>

namespace {

QString L(const char *text)
{
    return HCLocalizedString(QString::fromUtf8(text));
}

// Pairs a phrase sought in an error text with what it yields: a sentence fragment in
// kAdoptReasons, a complete message in kCreateTexts. Rows are tried from the top, so the first
// phrase found wins.
struct Row {
    const char *phrase;
    const char *result;
};

// Adoption failures: the reason a phrase of the error gives.
const Row kAdoptReasons[] = {
    {"network is unreachable", "due to network issues"},
    {"authentication failure", "due to authentication failure"},
    {"password mismatch", "due to password mismatch"},
    {"failed to get the device information", "due to Failed to get the device information"},
    {"encryption verification failed", "as encryption verification has failed"},
    {"account has been cancelled", "due to account cancellation"},
    {"account has been expired", "as account has expired"},
    {"account is under maintenance", "as account is under maintenance"},
    {"quota exceeded", "as the quota has exceeded"},
    {"account has been blocked", "as account has been blocked"},
    {"device is deleted", "Unable to proceed as device is deleted/removed"},
};

// Creation failures: the text a phrase of the error gives.
const Row kCreateTexts[] = {
    {"network is unreachable", "New device could not be added due to network issues. Try again."},
    {"authentication failure", "New device could not be added due to authentication failure. Try again."},
    {"password mismatch", "New device could not be added due to password mismatch. Try again."},
    {"encryption verification failed", "New device could not be added as encryption verification has failed. Try again."},
    {"account has been cancelled", "New device could not be added due to account cancellation. Try again."},
    {"account has been expired", "New device could not be added as account has expired. Try again."},
    {"account is under maintenance", "New device could not be added as account is under maintenance. Try again."},
    {"quota exceeded", "New device could not be added as the quota has exceeded. Try again."},
    {"account has been blocked", "New device could not be added as account has been blocked. Try again."},
};

// Failure texts after which the attempt ends for good.
const char *const kFinalFailures[] = {
    "account cancellation", "account has expired", "account is under maintenance", "password mismatch",
    "quota has exceeded", "account has been blocked", "failed to get the device information", "network issues",
    "authentication failure", "Your computer could not be replaced as an error has occurred. Try again.",
    "New device could not be added as an error has occurred. Try again.", "account has been cancelled",
    "account has been expired", "quota exceeded", "network unreachability", "authentication failed",
    "Unable to proceed as device is deleted/removed",
};

// Ignores case and matches anywhere, so "Error: Quota Exceeded" holds "quota exceeded".
bool holds(const QString &text, const char *phrase)
{
    return text.contains(QLatin1String(phrase), Qt::CaseInsensitive);
}

// A missing key gives an empty string, which callers treat like an empty field.
QString field(const QVariantMap &record, const char *key)
{
    return record.value(QLatin1String(key)).toString();
}

} // namespace

AdoptWindowFlow::AdoptWindowFlow(AdoptWindowMainController *mainController, AdoptModalRunner *runner)
    : mMain(mainController), mRunner(runner)
{
}

void AdoptWindowFlow::setListOfDevices(const QVariantList &devices)
{
    mDevices = devices;
    // A new list drops the old selection and picks its first record; -1 stands for no selection.
    mSelectedRow = mDevices.isEmpty() ? -1 : 0;
    mReplaceEnabled = !mDevices.isEmpty();
}

void AdoptWindowFlow::selectRow(int row)
{
    mSelectedRow = row >= 0 && row < mDevices.size() ? row : -1;
}

QVariantMap AdoptWindowFlow::selectedDevice() const
{
    // The empty map is the signal for "nothing chosen" that the callers test with isEmpty(). The
    // range is checked again here, so a row that no longer fits the list gives the same answer.
    return mSelectedRow >= 0 && mSelectedRow < mDevices.size() ? mDevices.at(mSelectedRow).toMap() : QVariantMap();
}

// Keeps three characters from each end: "OfficeMachine" becomes "Off...ine". Short names would
// grow or repeat characters, so callers check a length limit first. Both parts go into one arg()
// call, so a "%2" inside the name is not taken for a placeholder.
QString AdoptWindowFlow::truncateString(const QString &name)
{
    return QStringLiteral("%1...%2").arg(name.left(3), name.right(3));
}

QString AdoptWindowFlow::getCurrentNickName()
{
    return DeviceNickname::current();
}

QString AdoptWindowFlow::getValidNickname(const QString &text)
{
    return DeviceNickname::valid(text);
}

// On a dedup server the typed text is turned into a remote folder name, and if nothing is left of
// it the current nickname stands in. On other servers the text passes unchanged.
QString AdoptWindowFlow::filteredNickname(const QString &text)
{
    if (!HCUtility::isDedupServer())
        return text;
    const QString name = HCUtility::getRemoteFolderName(text);
    return name.isEmpty() ? getCurrentNickName() : name;
}

QString AdoptWindowFlow::recordKeyForColumn(const QString &column)
{
    static const QMap<QString, QString> keys{{QStringLiteral("nickName"), QStringLiteral("nick_name")},
                                             {QStringLiteral("link"), QStringLiteral("server_root")},
                                             {QStringLiteral("id"), QStringLiteral("device_id")},
                                             {QStringLiteral("os"), QStringLiteral("os")},
                                             {QStringLiteral("time"), QStringLiteral("bucket_ctime")}};
    // The "ip" column has no entry of its own and relies on this default, as does an unknown
    // identifier.
    return keys.value(column, QStringLiteral("ip"));
}

// Builds two versions of one message, the first with the name cut once it reaches the limit, the
// second with the full name. The name fills the first placeholder and the strings in after fill
// the following ones. A name exactly as long as the limit is already cut.
AdoptWindowFlow::Label AdoptWindowFlow::shortened(const QString &format, const QString &name, int limit,
                                                  const QStringList &after)
{
    const QString shown = name.size() >= limit ? truncateString(name) : name;
    return {TextFormat::fill(format, QStringList{shown} + after), TextFormat::fill(format, QStringList{name} + after)};
}

// Without a main controller nothing can be running, so the flow is never busy.
bool AdoptWindowFlow::busy() const
{
    return mMain && mMain->isDeviceOperationRunning();
}

void AdoptWindowFlow::run(AdoptWindow window)
{
    // Marked open before the session starts, because runModal may not return until the window is
    // closed, and close() ignores a window that is not in the set.
    mOpen.insert(window);
    if (mRunner)
        mRunner->runModal(window);
}

void AdoptWindowFlow::close(AdoptWindow window)
{
    // Callers can list windows that may not be open; those never reach the runner. Removing the
    // entry first also makes a repeated close during the runner's call do nothing.
    if (!mOpen.remove(window))
        return;
    if (mRunner)
        mRunner->close(window);
}

void AdoptWindowFlow::closeAll()
{
    for (AdoptWindow window : {AdoptWindow::Failure, AdoptWindow::CreateSuccess, AdoptWindow::AdoptSuccess,
                               AdoptWindow::Nickname, AdoptWindow::Confirmation, AdoptWindow::DeviceList,
                               AdoptWindow::Choice})
        close(window);
}

void AdoptWindowFlow::openChoiceWindow()
{
    // Both values are refreshed at each opening, so a nickname typed in an earlier attempt does
    // not carry over.
    mReplaceEnabled = !mDevices.isEmpty();
    mNickNameField = getCurrentNickName();
    run(AdoptWindow::Choice);
}

void AdoptWindowFlow::initialWindowcreateNewBucketAction()
{
    if (busy())
        return;
    // Recorded so that a later failure, or closing the nickname window, leads back to the choice
    // window.
    mCurrentWindow = 0;
    mNickNameField = getCurrentNickName();
    proceedForCreateBucketWithWindow(AdoptWindow::Choice);
}

void AdoptWindowFlow::createNewBucketAction()
{
    if (busy())
        return;
    mCurrentWindow = 1;
    mNickNameField = getCurrentNickName();
    proceedForCreateBucketWithWindow(AdoptWindow::DeviceList);
}

// Validates the nickname and starts the creation. The choice window closes at once, while the
// device list stays open with its progress mark until updateSuccessWindow or
// linkCreateFailureWindowWithErrorMessage closes it.
void AdoptWindowFlow::proceedForCreateBucketWithWindow(AdoptWindow window)
{
    mNickNameValue = getValidNickname(mNickNameField);
    mProgress.insert(window);
    if (window == AdoptWindow::Choice)
        close(AdoptWindow::Choice);
    if (mMain)
        mMain->createBucketWithNickname(mNickNameValue);
}

void AdoptWindowFlow::proceedForCreateBucket()
{
    if (busy())
        return;
    // Retry with the name from the nickname window. That window closes before the request, so if
    // the new name is taken too, the failure method finds it closed and runs it again.
    mNickNameValue = getValidNickname(mNickNameField);
    close(AdoptWindow::Nickname);
    if (mMain)
        mMain->createBucketWithNickname(mNickNameValue);
}

void AdoptWindowFlow::showAdoptLinkWindow()
{
    if (busy())
        return;
    close(AdoptWindow::Choice);
    run(AdoptWindow::DeviceList);
}

// Starts a replacement. A record that passes the location and system test below goes through the
// confirmation window, where the user skips or continues; another record is linked straight away.
void AdoptWindowFlow::showCreateLinkAlertPanel()
{
    if (busy())
        return;
    mCurrentWindow = 2;
    const QVariantMap device = selectedDevice();
    // Nothing chosen (or nothing to choose): "Continue" does nothing.
    if (device.isEmpty())
        return;
    const QString location = field(device, "loc");
    // A location counts only if it is present, is not the "NA" marker and differs from the default
    // one.
    const bool namesUser = !location.isEmpty() && location != QLatin1String("NA")
                           && location != DeviceIdentifier::defaultLocation();
    if (namesUser && field(device, "os").contains(QLatin1String("Mac OS X"))) {
        const QString nick = field(device, "nick_name");
        const QString format = L("Backup sets, scheduled jobs, %@ application settings, etc., will be transferred to "
                                 "the new computer, on replacing the existing computer '%@'.");
        const QString appName = HCLocalizedString(QStringLiteral("ApplicationFullName"));
        const QString shown = nick.size() >= kConfirmationNameLimit ? truncateString(nick) : nick;
        mConfirmation = {TextFormat::fill(format, {appName, shown}), TextFormat::fill(format, {appName, nick})};
        // The list closes before the confirmation runs; the other way round it would stay open for
        // the whole confirmation session.
        close(AdoptWindow::DeviceList);
        run(AdoptWindow::Confirmation);
        return;
    }
    adoptLinkCreate();
}

void AdoptWindowFlow::skipBtnPressed()
{
    if (busy())
        return;
    for (AdoptWindow window : {AdoptWindow::DeviceList, AdoptWindow::Confirmation, AdoptWindow::Nickname,
                               AdoptWindow::CreateSuccess, AdoptWindow::Choice})
        close(window);
    // The choice has to reach the controller before adoptLinkCreate, which starts the link
    // operation.
    if (mMain)
        mMain->setIsPropogationSkip(true);
    adoptLinkCreate();
}

void AdoptWindowFlow::continueBtnPressed()
{
    if (busy())
        return;
    if (mMain)
        mMain->setIsPropogationSkip(false);
    // Unlike skipping, continuing leaves the confirmation window open to show progress;
    // updateSuccessAdoptionWindow or adoptFailureWindowWithErrorMessage later clears the mark and
    // closes it.
    mProgress.insert(AdoptWindow::Confirmation);
    adoptLinkCreate();
}

void AdoptWindowFlow::adoptLinkCreate()
{
    QVariantMap chosen = selectedDevice();
    if (!chosen.isEmpty() && mMain) {
        // Only this copy gets the current computer's nickname. The record in mDevices keeps the
        // old name, which updateSuccessAdoptionWindow still needs for its note.
        chosen.insert(QStringLiteral("nick_name"), getCurrentNickName());
        mMain->linkBucketForUser(chosen, mIsLoginTime);
    }
    close(AdoptWindow::Choice);
    close(AdoptWindow::DeviceList);
}

void AdoptWindowFlow::hideCreateBucketSuccessWindow()
{
    closeAll();
}

void AdoptWindowFlow::controlTextDidChange(const QString &text)
{
    mNickNameField = filteredNickname(text);
}

void AdoptWindowFlow::sortBy(const QString &column, bool ascending)
{
    const QString key = recordKeyForColumn(column);
    // Taken before the reorder, since the row number means nothing afterwards.
    const QVariantMap selected = selectedDevice();
    QVariantList sorted = mDevices;
    // Records with equal values keep their present order. Descending swaps the operands instead of
    // negating the result, because the comparison must be false for equal values in both
    // directions.
    std::stable_sort(sorted.begin(), sorted.end(), [&key, ascending](const QVariant &a, const QVariant &b) {
        const QString x = a.toMap().value(key).toString();
        const QString y = b.toMap().value(key).toString();
        return ascending ? x.localeAwareCompare(y) < 0 : y.localeAwareCompare(x) < 0;
    });
    mDevices = sorted;
    if (selected.isEmpty()) {
        mSelectedRow = mDevices.isEmpty() ? -1 : 0;
        return;
    }
    // The selection follows the record, not the row: if row 0 moves to row 3, mSelectedRow becomes
    // 3. Among identical records the first one is taken.
    mSelectedRow = int(mDevices.indexOf(selected));
}

// The choice and nickname windows are refused here even when idle.
bool AdoptWindowFlow::windowShouldClose(AdoptWindow window) const
{
    if (busy())
        return false;
    return window != AdoptWindow::Choice && window != AdoptWindow::Nickname;
}

bool AdoptWindowFlow::needsCloseAction(AdoptWindow window) const
{
    return !busy() && window != AdoptWindow::CreateSuccess && window != AdoptWindow::AdoptSuccess;
}

void AdoptWindowFlow::performWindowCloseAction(AdoptWindow window)
{
    if (busy())
        return;
    switch (window) {
    case AdoptWindow::DeviceList:
        close(AdoptWindow::DeviceList);
        mReplaceEnabled = true;
        run(AdoptWindow::Choice);
        return;
    case AdoptWindow::Nickname:
        close(AdoptWindow::Nickname);
        // Goes back to where the creation began: 1 gives the device list, 0 the choice window. Any
        // other value just closes the nickname window.
        if (mCurrentWindow == 1) {
            run(AdoptWindow::DeviceList);
        } else if (mCurrentWindow == 0) {
            mReplaceEnabled = true;
            run(AdoptWindow::Choice);
        }
        return;
    default:
        break;
    }
    // During a replacement the way back is the device list. Closing the confirmation window does
    // nothing if it was not open.
    if (mCurrentWindow == 2) {
        close(AdoptWindow::Confirmation);
        run(AdoptWindow::DeviceList);
    } else if (window == AdoptWindow::Failure) {
        closeAdoptFailureWindow();
    }
}

void AdoptWindowFlow::updateSuccessWindow(const QString &nickname)
{
    // A creation can have been started from more than one window, so every progress mark goes, not
    // just one.
    mProgress.clear();
    for (AdoptWindow window : {AdoptWindow::Choice, AdoptWindow::Confirmation, AdoptWindow::DeviceList,
                               AdoptWindow::Nickname})
        close(window);
    const QString text = TextFormat::fill(L(" Your computer '%@' is successfully added for backup."), {nickname});
    mCreateSuccess = {text, text};
    run(AdoptWindow::CreateSuccess);
}

void AdoptWindowFlow::updateSuccessAdoptionWindow()
{
    mProgress.remove(AdoptWindow::Confirmation);
    const QString status = L("Successfully adopted the computer");
    const QString ready =
        TextFormat::fill(HCLocalizedString(QStringLiteral("Your computer '%@' is ready for backup.")), {getCurrentNickName()});
    // Names the replaced computer by its old nickname, read from the record still selected,
    // whereas the line before uses this computer's own nickname.
    const QString stop = TextFormat::fill(HCLocalizedString(QStringLiteral("Backups for '%@' will stop henceforth.")),
                                          {field(selectedDevice(), "nick_name")});
    mAdoptStatus = {status, status};
    mAdoptUserName = {ready, ready};
    mAdoptNote = {stop, stop};
    for (AdoptWindow window : {AdoptWindow::Choice, AdoptWindow::Confirmation, AdoptWindow::DeviceList})
        close(window);
    run(AdoptWindow::AdoptSuccess);
}

void AdoptWindowFlow::adoptFailureWindowWithErrorMessage(const QString &text)
{
    // With -1 handleFailureCase has no window to return to, so an adoption failure that matches
    // none of its phrases just closes.
    mCurrentWindow = -1;
    // An empty text leaves the previous failure label in place, and the window still opens.
    if (!text.isEmpty()) {
        mNickNameValue = getValidNickname(mNickNameField);
        const Row *match = nullptr;
        for (const Row &row : kAdoptReasons) {
            if (holds(text, row.phrase)) {
                match = &row;
                break;
            }
        }
        if (match) {
            // For example, "Quota exceeded" picks "as the quota has exceeded", giving "Your
            // computer 'X' could not be replaced as the quota has exceeded. Try again."
            mFailure = shortened(L("Your computer '%@' could not be replaced %@. Try again."), mNickNameValue,
                                 kAdoptFailureNameLimit, {QString::fromUtf8(match->result)});
        } else {
            mFailure = {text, text};
        }
    }
    mProgress.remove(AdoptWindow::Confirmation);
    for (AdoptWindow window : {AdoptWindow::DeviceList, AdoptWindow::Choice, AdoptWindow::Confirmation})
        close(window);
    run(AdoptWindow::Failure);
}

void AdoptWindowFlow::linkCreateFailureWindowWithErrorMessage(const QString &text)
{
    mProgress.clear();
    if (!text.isEmpty()) {
        // A taken name is not treated as a final failure: the user gets the nickname window with
        // the rejected name filled in, and proceedForCreateBucket tries again. mCurrentWindow
        // stays as it was, so closing that window still finds its way back.
        if (holds(text, "bucket exists with same nick name")) {
            const QString name = getValidNickname(mNickNameValue);
            mNameTaken = shortened(
                L("A computer with the name '%@' already exists. Provide a different name to continue."), name,
                kNameTakenLimit);
            mNickNameField = mNickNameValue;
            close(AdoptWindow::Choice);
            close(AdoptWindow::DeviceList);
            // An open nickname window keeps its session; running it again would nest a second one.
            if (!isOpen(AdoptWindow::Nickname))
                run(AdoptWindow::Nickname);
            return;
        }
        // An error that matches no row is shown word for word.
        QString shown = text;
        for (const Row &row : kCreateTexts) {
            if (holds(text, row.phrase)) {
                shown = L(row.result);
                break;
            }
        }
        mFailure = {shown, shown};
    }
    for (AdoptWindow window : {AdoptWindow::DeviceList, AdoptWindow::Choice, AdoptWindow::Confirmation,
                               AdoptWindow::Nickname})
        close(window);
    run(AdoptWindow::Failure);
}

void AdoptWindowFlow::closeAdoptFailureWindow()
{
    if (busy())
        return;
    handleFailureCase();
}

// Chooses the next step from the text that was shown, not from the original error, so rewording a
// message in the tables above can change what happens here. An encryption failure ends with the
// window closed; a final failure is handed to the controller; anything else reopens the window the
// attempt came from.
void AdoptWindowFlow::handleFailureCase()
{
    close(AdoptWindow::Failure);
    const QString shown = mFailure.text;
    if (holds(shown, "encryption verification has failed") || holds(shown, "encryption verification failed"))
        return;
    // For example, "New device could not be added as the quota has exceeded. Try again." contains
    // "quota has exceeded" and ends the attempt. The controller receives the same fixed message
    // whichever phrase matched.
    for (const char *phrase : kFinalFailures) {
        if (holds(shown, phrase)) {
            mProgress.remove(AdoptWindow::Confirmation);
            if (mMain)
                mMain->postActionOnAdoptOrLinkCreateFailure(QStringLiteral("failed to get the device information"));
            return;
        }
    }
    // Reached only by failures that can be retried: an unlisted error after starting from the
    // device list (1) shows that list again.
    if (mCurrentWindow == 1 || mCurrentWindow == 2)
        run(AdoptWindow::DeviceList);
    else if (mCurrentWindow == 0)
        run(AdoptWindow::Choice);
}
