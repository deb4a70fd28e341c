/*
 * Runs one bandwidth test at a time through the transfer utility and turns the last rate it
 * printed into the texts of the test window. startTest() records the test and puts the window in
 * its progress state before it launches the utility; zarnTaskFinished() then picks one of three
 * endings: silent, alert or result. mTest carries the direction from the start to those endings.
 * The rate stays text such as "2.00 mb/s" until the static functions convert it.
 */
#include "storage/operations/DataTransferRateController.h"
#include "storage/operations/UtilityErrorPhrases.h"

#include "storage/operations/DataTransferRateView.h"
#include "storage/utility/FileTransferRateData.h"
#include "storage/utility/OVCommandExcecuter.h"
#include "storage/utility/RIDUZAParser.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

const QLatin1String kKilobytes("kb/s");
const QLatin1String kMegabytes("mb/s");
// Both unit texts have this length, and rateNumber() cuts this many characters off the end
// whatever they are.
constexpr int kUnitLength = 4;
// The kilobytes in one gigabyte, 1024 * 1024; it is also the time in seconds at 1 kb/s.
constexpr double kKilobytesPerGigabyte = 1048576.0;
const QString kUnableMessage = QStringLiteral("Unable to retrieve the information. Try later.");

// Case is ignored, so "MB/s" and "mb/s" count as the same unit.
bool containsUnit(const QString &rate, QLatin1String unit)
{
    return rate.contains(unit, Qt::CaseInsensitive);
}

// Reads a leading decimal number as the C library would, whatever the
// user's locale: blanks first, then the longest number; 0 when none.
double leadingNumber(const QString &text)
{
    // Only the start of the text has to be a number: " 12.5 kb" gives 12.5, while "kb 12.5" gives
    // 0.
    static const QRegularExpression number(
        QStringLiteral("^\\s*([+-]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = number.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const double value = QLocale::c().toDouble(match.captured(1), &ok);
    // A number too large for a double, such as "1e400", also counts as 0, so callers need to
    // handle only finite values.
    return ok && std::isfinite(value) ? value : 0;
}

} // namespace

DataTransferRateController *DataTransferRateController::sharedController()
{
    // Created on the first call and not deleted, so the pointer stays valid until the process
    // ends.
    static DataTransferRateController *instance = new DataTransferRateController();
    return instance;
}

DataTransferRateController::DataTransferRateController(QObject *parent)
    : ZarnUtilityOperation(parent, StartPolicy::ReplaceRunning)
{
}

void DataTransferRateController::setView(DataTransferRateView *view)
{
    mView.set(view);
}

DataTransferRateView *DataTransferRateController::view() const
{
    return mView.get();
}

void DataTransferRateController::getUploadRate()
{
    startTest(Test::Upload);
}

void DataTransferRateController::getDownloadRate()
{
    startTest(Test::Download);
}

QStringList DataTransferRateController::uploadArguments()
{
    return OVSupportFileManager::ovFileManager()->getArgumentsForOperationTypeIsRetryWithObjectShouldAddPrivateKeyArg(
        13, false, QVariantMap(), true);
}

QStringList DataTransferRateController::downloadArguments()
{
    // The user's settings are read on each call, so a changed server, port or password applies
    // from the next test.
    User *user = User::sharedUser();
    return {QStringLiteral("--xml-output"),
            QStringLiteral("--encode"),
            QStringLiteral("--pvt-key=") + user->EncodedPrivKey(),
            user->Port(),
            QStringLiteral("--password-file=") + user->EncodedPwd(),
            QStringLiteral("--trf-downrate"),
            user->UserName().toLower() + QLatin1Char('@') + user->ZarnServerIP() + QStringLiteral("::home/")};
}

// A missing view does not stop the test; it only runs without a window. The buttons are disabled
// here, and each ending other than the silent one enables them again.
void DataTransferRateController::startTest(Test test)
{
    beginRun();
    mTest = test;
    mIsClosed = false;
    const bool upload = test == Test::Upload;
    DataTransferRateView *v = view();
    if (v) {
        v->setTestButtons(upload, !upload, false);
        v->launchWindowWithNameMsg(upload ? QString(QLatin1String("")) : QStringLiteral(" "),
                                   HCLocalizedString(upload ? QStringLiteral("Upload bandwidth test is in progress...")
                                                            : QStringLiteral("Download bandwidth test is in progress...")));
    }
    setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    launch(upload ? uploadArguments() : downloadArguments(), OVCommandExcecuter::General);
}

void DataTransferRateController::closeWindow()
{
    if (isRunning()) {
        // Set before cancel(): should the ending arrive inside that call, finishSilently() clears
        // the flag, and setting it afterwards would leave it true until the next test.
        mIsClosed = true;
        cancel();
    }
    if (DataTransferRateView *v = view()) {
        v->setTestButtons(mTest == Test::Upload, mTest == Test::Download, true);
        v->orderOut();
    }
}

// The alert is modal, so the buttons come back and the window goes away only after the user has
// dismissed it.
void DataTransferRateController::finishWithAlert(const QString &message)
{
    if (DataTransferRateView *v = view()) {
        v->showAlert(HCLocalizedString(message));
        v->setTestButtons(mTest == Test::Upload, mTest == Test::Download, true);
        v->orderOut();
    }
}

void DataTransferRateController::finishSilently()
{
    mIsClosed = false;
    if (DataTransferRateView *v = view())
        v->orderOut();
}

void DataTransferRateController::zarnTaskFinished(OVCommandExcecuter *runner)
{
    bool closed = false;
    // An ending from a runner that a newer test has replaced is dropped here, as is one that
    // takeEnding() refuses; otherwise it would overwrite the window of the running test.
    if (runner != this->runner() || !takeEnding(&closed))
        return;
    // A test stopped by closing the window ends without a word, whatever the
    // stopped utility left behind.
    if (closed) {
        finishSilently();
        return;
    }
    const QString error = runner->errorStr();
    // A rate read before a crash or an error is not the line's rate.
    const UtilityRunEnd end = runEnd();
    // An unsound end takes precedence over the error text: its cause() is what gets matched. The
    // error text is used only when the run itself ended soundly.
    if (!error.isEmpty() || !end.isSound()) {
        finishWithAlert(alertMessageForError(end.isSound() ? error : end.cause()));
        return;
    }
    const QString rate = lastRateInOutput(runner->outStr());
    // No output, or output without a rate: the test has nothing to show, so
    // it ends like any other failure rather than leaving the window waiting.
    if (rate.isNull()) {
        finishWithAlert(kUnableMessage);
        return;
    }
    const bool upload = mTest == Test::Upload;
    if (DataTransferRateView *v = view()) {
        v->upDateResultWithTimeMsgTitle(
            speedTextForRate(rate), timeTextForRate(rate, mTest),
            HCLocalizedString(upload ? QStringLiteral("Your current upload speed is:")
                                     : QStringLiteral("Your current download speed is:")),
            HCLocalizedString(upload ? QStringLiteral("Upload Speed") : QStringLiteral("Download Speed")));
        v->setTestButtons(upload, !upload, true);
    }
}

// Later lines replace earlier ones, so of "1.00 mb/s" followed by "2.00 mb/s" the second is
// returned. Only a non-empty rate is stored, which is why the caller can take a null result to
// mean that no line carried one.
QString DataTransferRateController::lastRateInOutput(const QString &output)
{
    QString rate;
    FileTransferRateData record;
    const QStringList lines = output.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (RIDUZAParser::ParseLineStrHandlerColumanOption(line, &record, 5) != RIDUZAParser::Parsed)
            continue;
        if (!record.FileTransferRate().isEmpty())
            rate = record.FileTransferRate();
    }
    return rate;
}

// The phrases are tried in order and the first match wins. Text that matches none of them is not
// shown to the user; the general message takes its place.
QString DataTransferRateController::alertMessageForError(const QString &errorText)
{
    if (HCUtility::isStringContainsKeyString(errorText, UtilityErrorPhrases::kAccountUnderMaintenance))
        return QStringLiteral("Your account is under maintenance. Try later.");
    if (HCUtility::isStringContainsKeyString(errorText, UtilityErrorPhrases::kEncryptionVerificationFailed))
        return QStringLiteral("Enter a valid encryption Key");
    if (HCUtility::isStringContainsKeyString(errorText, UtilityErrorPhrases::kProtocolVersionMismatch))
        return QStringLiteral("You are currently using an older version of the application. Download and install "
                              "the latest version from ")
            + HCLocalizedString(QStringLiteral("WebApplicationHostURL"));
    return kUnableMessage;
}

// For "2.00 mb/s" the cut leaves "2.00 ", which reads as 2. A text shorter than the unit is cut to
// nothing and gives 0.
double DataTransferRateController::rateNumber(const QString &rate)
{
    return leadingNumber(rate.left(qMax(0, int(rate.size()) - kUnitLength)));
}

QString DataTransferRateController::speedTextForRate(const QString &rate)
{
    double number = rateNumber(rate);
    // A zero or unreadable number counts as 1, so "0.00 kb/s" gives 1 * 8 / 1024, shown as "0.01
    // Mb/sec".
    if (!(number > 0))
        number = 1;
    double megabits = 0;
    // The rate counts bytes and the result bits, hence the 8. "512.00 kb/s" gives 512 * 8 / 1024 =
    // "4.00 Mb/sec".
    if (containsUnit(rate, kKilobytes))
        megabits = number * 8 * (1.0 / 1024);
    else if (containsUnit(rate, kMegabytes))
        megabits = number * 8;
    return QString::asprintf("%1.2f Mb/sec", megabits);
}

QString DataTransferRateController::timeTextForRate(const QString &rate, Test test)
{
    return HCLocalizedString(QStringLiteral("It will take ")) + calulateTimePerGBForSpeed(rate)
        + HCLocalizedString(test == Test::Upload ? QStringLiteral(" to upload 1GB of data")
                                                 : QStringLiteral(" to download 1GB of data"));
}

// Works in kilobytes per second. "2.00 mb/s" is 2048, so one gigabyte takes 1048576 / 2048 = 512
// seconds, which is "8 mins 32 sec".
QString DataTransferRateController::calulateTimePerGBForSpeed(const QString &rate)
{
    double speed = rateNumber(rate);
    if (containsUnit(rate, kMegabytes))
        speed *= 1024;
    // The time for a speed of 0, which also keeps the division below from being reached with it:
    // 1048576 seconds, "291 hours 16 mins".
    double exact = kKilobytesPerGigabyte;
    if (speed > 0)
        exact = 1 / (speed * (1.0 / kKilobytesPerGigabyte));
    // A vanishingly small rate would not fit a whole number of seconds.
    const qint64 seconds = exact >= 1e15 ? qint64(1e15) : qint64(exact);
    const qint64 hours = seconds / 3600;
    const qint64 rest = seconds % 3600;
    const qint64 minutes = rest / 60;
    const qint64 secs = rest % 60;
    // From one hour up the seconds are dropped, so 3630 seconds reads "1 hours".
    if (seconds >= 3600) {
        if (rest >= 60)
            return QStringLiteral("%1 hours %2 mins").arg(hours).arg(minutes);
        return QStringLiteral("%1 hours").arg(hours);
    }
    if (rest >= 60)
        return secs != 0 ? QStringLiteral("%1 mins %2 sec").arg(minutes).arg(secs)
                         : QStringLiteral("%1 mins").arg(minutes);
    return QStringLiteral("%1 sec").arg(secs);
}

QString DataTransferRateController::calculateDataRate(const QString &number)
{
    // The text is read without cutting a unit off first: "3" gives "24.00 Kb/sec".
    double value = leadingNumber(number);
    if (!(value > 0))
        value = 1;
    return QString::asprintf("%1.2f", value * 8) + QStringLiteral(" Kb/sec");
}
