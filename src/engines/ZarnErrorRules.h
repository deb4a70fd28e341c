#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// How the transfer utility's error text is read: the message a text stands
// for, which texts mean a failed file, a lost connection or an account-level
// stop, and which files a text names as failed.
namespace ZarnErrorRules {

enum ErrorCode { kNoError = 0, kAccountEnded = 1001, kVerificationFailed = 1002, kProtocolMismatch = 1003,
                 kMaintenance = 1004, kPasswordMismatch = 1005 };

// The message of the first row of the message table the text matches
// (case ignored); none when no row does. Both engines share the rows.
std::optional<QString> messageRow(const QString &text);
QString getErrorDescription(const QString &text);
bool containsConnectionText(const QString &text);
bool containsFileFailureText(const QString &text);
// The summary text that ends a run with failed files.
QString summaryKey();

struct FailedFile {
    QString path;
    QString reason; // begins with "Reason:"
};
struct FailedFiles {
    QList<FailedFile> files;
    bool fileWriteMode = false;
};
FailedFiles parseFailedFiles(const QString &text);

// What ParseERROR learns from a text while it reads it.
struct ErrorState {
    int errorCode = kNoError;
    qint64 failureCount = 0;
    bool maintenance = false;
};
bool ParseERROR(const QString &text, ErrorState &state);
// The code of an account-level error (cancelled, expired, password), if the
// text is one.
std::optional<int> criticalErrorCode(const QString &text);
std::optional<QString> updateVerificationFailed(const QString &text);

// The mode a progress line's transfer type shows: full and incremental
// transfers by their start, anything else a file already in sync.
struct TransferMode {
    enum Kind { Full, Incremental, InSync } kind;
    QString mode;
};
TransferMode transferModeOf(const QString &type, bool isRestore);

} // namespace ZarnErrorRules

// The transfer speed shown while a run goes: the mean of the last ten rate
// samples, and the remaining time it gives.
class ZarnTransferSpeed {
public:
    static constexpr int kSamples = 10;
    static constexpr double kNoSampleSpeed = 51200.0;
    static constexpr qint64 kLongestEstimate = 43200;

    // Bytes per second of the samples kept; 51200 without a usable one.
    double calulateAverageTransferSpeed() const;
    void addSample(const QString &rateText);
    QStringList samples() const { return mTransferSpeedValueArray; }

    // Seconds left after e seconds with r bytes remaining and d done; 5
    // when nothing is known yet.
    static qint64 calculateEstimatedTime(qint64 elapsed, double remaining, double done);

private:
    QStringList mTransferSpeedValueArray;
    qint64 transferSpeedAddCounter = 0;
};

// The run's percentage from its total and the bytes done (in sync plus
// transferred). A total of 0 stands for an unknown one and shows nothing
// done; just under 100 shows as 99, so 100 means finished.
struct ZarnProgressShare {
    static constexpr double kUnknownTotal = 1053741824.0;

    double total = 0;
    double done = 0;
    double percentage = 0;
    bool complete = false;

    static ZarnProgressShare of(double total, double doneBytes);
    QString percentageText() const { return QString::asprintf("%.0f", percentage); }
};
