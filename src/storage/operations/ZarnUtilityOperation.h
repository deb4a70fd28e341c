#pragma once

#include "storage/utility/OVCommandDelegate.h"
#include "storage/utility/UtilityRunEnd.h"

#include "foundation/net/ProxyController.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>

class OVCommandExcecuter;

// One job shape for every run of the transfer utility: the utility's path,
// the proxy settings read afresh for every run, one runner, and the rule that
// a start ends in exactly one terminal callback. cancel() stops the child so
// that the run ends as cancelled. Two start policies: a start while a run is
// under way is refused (the runner serves one command at a time), or the
// running run is stopped and dropped without a word, and the new one takes
// its place.
class ZarnUtilityOperation : public QObject, public OVCommandDelegate {
    Q_OBJECT
public:
    enum class StartPolicy { RefuseWhileRunning, ReplaceRunning };

    static const QString kAlreadyRunningMessage;
    static const QString kNoOutputMessage;
    static const QString kDriveFailureMessage;

    explicit ZarnUtilityOperation(QObject *parent = nullptr,
                                  StartPolicy policy = StartPolicy::RefuseWhileRunning);
    ~ZarnUtilityOperation() override;

    void setExecutorPath(const QString &path) { mOVSExecutorPath = path; }
    QString executorPath() const { return mOVSExecutorPath; }
    // A new ProxyController read from the settings file at the path.
    void setProxyObjectWithSettingsFile(const QString &path);
    const ProxyController &proxyObject() const { return mProxyObject; }

    bool isRunning() const { return mRunning; }
    void setRunningState(bool running) { mRunning = running; }
    // Stops a running request; it then ends with its cancel callback.
    void cancel();

protected:
    // The proxy settings file (application file 98), read afresh.
    static QString proxySettingsFile();
    // Marks the start of a run. A run under way is refused (false, and the
    // refusal reported through refuse after the caller has returned) or,
    // under the replacing policy, stopped without an ending.
    bool beginRun(std::function<void()> refuse = {});
    // Runs the utility asynchronously with the arguments; the end comes
    // through zarnTaskFinished. With an argument file, its path is the last
    // argument; output chunk files go to the output folder when one is given.
    void launch(const QStringList &arguments, int mode, bool argumentFile = false,
                const QString &outputFolder = QString());
    // Ends the run; true when it was cancelled. Call once, before the
    // terminal callback.
    bool endRun();
    // The run's one ending: false when none is under way (it has ended);
    // otherwise ends it, with *cancelled telling whether it was cancelled.
    bool takeEnding(bool *cancelled = nullptr);
    // Calls work on this object's thread after the current call returns.
    void later(std::function<void()> work);
    // What a run that ended soundly but answered nothing this operation can
    // read is told by: its error text, else its answer's first line, else
    // that it gave no answer.
    static QString unreadAnswerCause(const OVCommandExcecuter *runner);
    // The lines of the output followed by the error text, as the properties
    // and rename results are read.
    static QStringList outputAndErrorLines(const OVCommandExcecuter *runner);
    // Whether the current (or last) run was cancelled.
    bool isCancelled() const { return mCancelled; }
    // How the run that just ended ended: the runner's verdict, and cancelled
    // when this operation was cancelled, even if the child had ended by
    // itself meanwhile. Every ending reads it before the output.
    UtilityRunEnd runEnd() const;
    OVCommandExcecuter *runner() const { return mCommandExe; }
    // A drive database's properties answer: true with its dictionary for
    // "Status" "Success"; false with a message for anything else.
    static bool readDriveProperties(const QVariant &output, QVariantMap *result, QString *error);

    ProxyController mProxyObject;
    QString mOVSExecutorPath;
    OVCommandExcecuter *mCommandExe;

private:
    void dropRunner();

    StartPolicy mPolicy;
    bool mRunning = false;
    bool mCancelled = false;
};
