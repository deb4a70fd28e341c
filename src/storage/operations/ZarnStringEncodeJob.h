#pragma once

#include "storage/operations/ZarnUtilityOperation.h"

#include <QString>
#include <QTimer>

#include <functional>

// One encoding of a text by the transfer utility ("--string-encode="), run
// without blocking the event loop. The input and the out-file's path go to
// the utility in a 0600 argument file in the private folder; the answer is
// the out-file's text. Both files go when the job ends.
//
// The job answers exactly once, always after start() has returned: the
// encoded text, or a failure with a clear message: the utility is missing
// or cannot start, it wrote nothing, or it did not end within the time
// limit (the child is then stopped). A job is made for one start; its
// answer may delete it with deleteLater().
class ZarnStringEncodeJob : public ZarnUtilityOperation {
    Q_OBJECT
public:
    struct Result {
        // Null on failure.
        QString encoded;
        // Null on success.
        QString error;
        // The text holds a character the encoding cannot carry: nothing was
        // sent, and the text must not be sent altered (kUncarriedTextMessage).
        bool refused = false;
        bool succeeded() const { return error.isNull(); }
    };
    using Done = std::function<void(const Result &)>;

    static const QString kTimedOutMessage;
    static const QString kMissingUtilityMessage;
    static const QString kNotRunMessage;
    static const QString kNoPrivateFolderMessage;
    static const QString kUncarriedTextMessage;
    static constexpr int kDefaultTimeLimitSeconds = 60;

    explicit ZarnStringEncodeJob(QObject *parent = nullptr);
    ~ZarnStringEncodeJob() override;

    // The configured limit ("UtilityStringEncodeTimeout", seconds); the
    // default when the key is missing or not a sensible number.
    static int configuredTimeLimitMs();
    void setTimeLimitMs(int milliseconds) { mTimeLimitMs = milliseconds; }
    int timeLimitMs() const { return mTimeLimitMs; }

    // cluEncoding: the escaping of storage and deduplicated accounts.
    void start(const QString &plain, bool cluEncoding, Done done);
    // The text handed to "--string-encode=".
    static QString encodeInput(const QString &plain, bool cluEncoding);

    void zarnTaskFinished(OVCommandExcecuter *runner) override;

private:
    void timeLimitReached();
    void failLater(const QString &message, bool refused = false);
    void end(const Result &result);
    void removeFiles();

    Done mDone;
    QString mOutputPath;
    QString mArgumentPath;
    QTimer mTimeLimit;
    int mTimeLimitMs;
};
