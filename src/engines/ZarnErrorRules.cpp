/*
 * Reads the transfer utility's text and turns it into messages, error codes, lists of failed files
 * and transfer modes, and computes the speed, remaining time and percentage of a run. The
 * functions in the namespace keep nothing between calls; ParseERROR writes what it learns into the
 * caller's ErrorState, which may carry over from one text to the next. The message table ignores
 * case, while the other text tests respect it. ZarnTransferSpeed does hold state, a ring of recent
 * rate samples that addSample fills and the average reads.
 */
#include "engines/ZarnErrorRules.h"

#include "foundation/config/HCLocalizedString.h"

#include <cmath>

namespace ZarnErrorRules {

namespace {

bool has(const QString &text, const char *part)
{
    return text.contains(QLatin1String(part), Qt::CaseInsensitive);
}

bool hasAny(const QString &text, std::initializer_list<const char *> parts)
{
    for (const char *part : parts)
        if (has(text, part))
            return true;
    return false;
}

} // namespace

std::optional<QString> messageRow(const QString &text)
{
    struct Row {
        std::initializer_list<const char *> parts;
        const char *message;
        bool localized;
    };
    // Rows are tried from the top and the first match wins, so their order decides for a text that
    // fits several: one with both "no such file or directory" and "permission denied" gets the
    // former message. The parts within a row are alternatives. Rows marked false give their
    // message untranslated.
    static const Row rows[] = {
        {{"device is not connected"}, "Reason: Device is not connected", true},
        {{"failed verification -- update retained"}, "Reason: update retained", true},
        {{": syntax or usage error"}, "Unable to proceed. Reason : Command compatibility issue with syntax error.", true},
        {{"no such file or directory"}, "Reason : No such file or directory", true},
        {{"path not Found"}, "Reason: Path not found", true},
        {{"permission denied"}, "Reason: permission denied", true},
        {{"file name too long"}, "Reason: File path too long", true},
        {{"skipped-over limit"}, "Reason: Quota exceeded. For further backups, upgrade your account", true},
        {{"device or resource busy", "mount device busy"}, "Reason: Read error, file possibly open for access", true},
        {{"not enough free space on device", "no space left on device"}, "Reason: Not enough free space on device",
         true},
        {{"account has been cancelled"}, "Error: Account has been cancelled", true},
        {{"account has been expired"}, "Error: Account has been expired", true},
        {{"password mismatch"}, "Error: Password Mismatch", true},
        {{"error in file write"}, "Reason: error in file write", false},
        {{"some files could not be transferred"}, "Error: some files could not be transferred", false},
    };
    for (const Row &row : rows)
        if (hasAny(text, row.parts))
            return row.localized ? HCLocalizedString(QLatin1String(row.message)) : QString(QLatin1String(row.message));
    return std::nullopt;
}

QString getErrorDescription(const QString &text)
{
    return messageRow(text).value_or(HCLocalizedString(QStringLiteral("Reason: Internal Error")));
}

bool containsConnectionText(const QString &text)
{
    // The first part also occurs in the untranslated text of summaryKey, so a caller that treats
    // the two differently has to look for the summary first.
    for (const char *part : {"ovzarn error:", "Operation timed out", "nodename nor servname provided, or not known",
                             "failed to connect", "Connection refused"})
        if (text.contains(QLatin1String(part)))
            return true;
    return false;
}

bool containsFileFailureText(const QString &text)
{
    for (const char *part : {"failed: No such file or directory", "File name too long", "SFERROR", "IOERROR", "mkstemp"})
        if (text.contains(QLatin1String(part)))
            return true;
    return false;
}

QString summaryKey()
{
    return HCLocalizedString(QStringLiteral("ovzarn error: some files could not be transferred"));
}

FailedFiles parseFailedFiles(const QString &text)
{
    FailedFiles found;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Stays on for the rest of the text: later lines are then read as file-write lines
        // whatever they start with.
        if (line.startsWith(QLatin1String("error in file write")))
            found.fileWriteMode = true;
        if (!found.fileWriteMode && !line.startsWith(QLatin1String("IOERROR")) &&
            !line.startsWith(QLatin1String("SFERROR")))
            continue;
        // The separators are tried from the most specific on, the next one only when the line did
        // not split.
        QStringList parts = line.split(QStringLiteral(", :"));
        if (parts.size() == 1) {
            if (line.contains(QLatin1String(" (in halcove), Reason:")))
                parts = line.split(QStringLiteral(" (in halcove), Reason:"));
            else if (found.fileWriteMode)
                parts = line.split(QStringLiteral("for"));
            else
                parts = line.split(QStringLiteral(", "));
        }
        if (parts.size() < 2)
            continue;
        // The two layouts hold path and reason in opposite order. "IOERROR [/a/b.txt], :disk" has
        // the path first and gives /a/b.txt with "Reason:disk"; "error in file write for
        // [/a/b.txt]" has it second.
        const QString pathPart = found.fileWriteMode ? parts.at(1) : parts.at(0);
        QString reason = found.fileWriteMode ? parts.at(0) : parts.at(1);
        // First opening and last closing bracket, so brackets within a name survive:
        // "[/a/x[1].txt]" gives /a/x[1].txt. A line without such a pair is skipped.
        const qsizetype open = pathPart.indexOf(QLatin1Char('['));
        const qsizetype close = pathPart.lastIndexOf(QLatin1Char(']'));
        if (open < 0 || close <= open)
            continue;
        if (!reason.startsWith(QLatin1String("Reason:")))
            reason.prepend(QLatin1String("Reason:"));
        found.files.append({pathPart.mid(open + 1, close - open - 1), reason});
    }
    return found;
}

bool ParseERROR(const QString &text, ErrorState &state)
{
    bool answer = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // A code set below returns at once, so this catches one that state brought along from an
        // earlier call. The answer is then true, even for an empty text, and no more failures are
        // counted.
        if (state.errorCode == kAccountEnded || state.errorCode == kProtocolMismatch ||
            state.errorCode == kMaintenance)
            return true;
        // Counted once per line, however many of the phrases the line holds.
        if (containsFileFailureText(line) || line.contains(QLatin1String("error in file write"))) {
            ++state.failureCount;
            answer = true;
        }
        if (line.contains(QLatin1String("account is under maintenance"))) {
            state.maintenance = true;
            state.errorCode = kMaintenance;
            return true;
        }
        if (line.contains(QLatin1String("@ERROR: account has been cancelled"))) {
            state.errorCode = kAccountEnded;
            return true;
        }
        if (line.contains(QLatin1String("@ERROR: protocol version mismatch"))) {
            state.errorCode = kProtocolMismatch;
            return true;
        }
        const auto in = [&line](const char *part) { return line.contains(QLatin1String(part)); };
        // These make the answer true but add nothing to failureCount; only the test above counts.
        if (in("No space left on device") || (in("write failed on") && in("ovzarn")) ||
            (in("ovzarn error") && in("error in file IO")) ||
            (in("mkdir") && in("failed: No such file or directory")) || in("not enough free space on device") ||
            in("not a file") || in("No such file or directory") || in("Path not Found") || in("Permission denied") ||
            (in("ERROR:") && in("out of memory")))
            answer = true;
    }
    return answer;
}

// Cancelled and expired accounts share one code. ParseERROR, by contrast, sets it for the
// cancelled text alone.
std::optional<int> criticalErrorCode(const QString &text)
{
    if (text.contains(QLatin1String("@ERROR: account has been cancelled")) ||
        text.contains(QLatin1String("@ERROR: account has been expired")))
        return kAccountEnded;
    if (text.contains(QLatin1String("password mismatch")))
        return kPasswordMismatch;
    return std::nullopt;
}

std::optional<QString> updateVerificationFailed(const QString &text)
{
    const QString phrase = QStringLiteral("failed verification -- update retained (will try again).");
    if (!text.contains(phrase))
        return std::nullopt;
    const auto trim = [](QString value, const QString &characters) {
        while (!value.isEmpty() && characters.contains(value.front()))
            value.remove(0, 1);
        while (!value.isEmpty() && characters.contains(value.back()))
            value.chop(1);
        return value;
    };
    return trim(trim(text, phrase), QStringLiteral("WARNING:"));
}

TransferMode transferModeOf(const QString &type, bool isRestore)
{
    if (type.startsWith(QLatin1String("FULL")) || type.startsWith(QLatin1String("Full Backup")))
        return {TransferMode::Full, isRestore ? QStringLiteral("[Full Restore]") : QStringLiteral("[Full Backup]")};
    if (type.startsWith(QLatin1String("INCREMENTAL")) || type.startsWith(QLatin1String("Incremental Backup")))
        return {TransferMode::Incremental,
                isRestore ? QStringLiteral("[Incremental Restore]") : QStringLiteral("[Incremental Backup]")};
    return {TransferMode::InSync, QStringLiteral("[Sync File]")};
}

} // namespace ZarnErrorRules

double ZarnTransferSpeed::calulateAverageTransferSpeed() const
{
    // A sample without a known unit counts as much as the entry before it in the array, or 0 when
    // it is the first. One with a unit but no readable number counts as 0.
    double sum = 0, previous = 0;
    for (const QString &sample : mTransferSpeedValueArray) {
        static const struct {
            const char *suffix;
            double factor;
        } units[] = {{"kB/s", 1024.0}, {"MB/s", 1024.0 * 1024}, {"GB/s", 1024.0 * 1024 * 1024}};
        double worth = previous;
        for (const auto &unit : units)
            if (sample.endsWith(QLatin1String(unit.suffix))) {
                // "1.50MB/s" loses its suffix and becomes 1.5 * 1048576 = 1572864 bytes per
                // second.
                worth = sample.chopped(static_cast<qsizetype>(qstrlen(unit.suffix))).trimmed().toDouble() * unit.factor;
                break;
            }
        sum += worth;
        previous = worth;
    }
    // The mean of the samples there are, not of a full window.
    if (sum == 0 || mTransferSpeedValueArray.isEmpty())
        return kNoSampleSpeed;
    // Samples of 100kB/s and 300kB/s give (102400 + 307200) / 2 = 204800.
    return sum / mTransferSpeedValueArray.size();
}

void ZarnTransferSpeed::addSample(const QString &rateText)
{
    const QString sample = rateText.trimmed();
    // Until the array is full the index equals its size and the sample is appended. The eleventh
    // sample finds the counter at 10, gets index 0 and overwrites the oldest one.
    const int index = static_cast<int>(transferSpeedAddCounter % kSamples);
    if (index < mTransferSpeedValueArray.size())
        mTransferSpeedValueArray[index] = sample;
    else
        mTransferSpeedValueArray.append(sample);
    ++transferSpeedAddCounter;
}

qint64 ZarnTransferSpeed::calculateEstimatedTime(qint64 elapsed, double remaining, double done)
{
    // Also keeps the division below from meeting a zero.
    if (done <= 0)
        return 5;
    // Assumes the rest goes at the pace so far: 30 seconds for 100 bytes with 200 remaining gives
    // 60. A result under one second is floored to 0 and becomes 5.
    const double x = std::floor(static_cast<double>(elapsed) * remaining / done);
    if (x <= 0)
        return 5;
    // A long estimate is shown as computed.
    return static_cast<qint64>(x);
}

ZarnProgressShare ZarnProgressShare::of(double total, double doneBytes)
{
    ZarnProgressShare share;
    // Only total is filled in; done and percentage stay 0 and complete stays false.
    if (total == 0) {
        share.total = kUnknownTotal;
        return share;
    }
    share.total = total;
    // More bytes done than the total counts as the total, so the share cannot pass 100.
    share.done = std::min(doneBytes, total);
    share.percentage = std::min(share.done / total * 100.0, 100.0);
    // percentageText rounds, so 996 of 1000 bytes would otherwise read as 100 while complete is
    // still false.
    if (share.percentage > 99 && share.percentage < 100)
        share.percentage = 99;
    if (share.percentage >= 100) {
        share.complete = true;
        share.done = total;
    }
    return share;
}
