#pragma once

#include "restore/RemoteFileCommandLog.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;
class ZarnMoveToOriginalController;
class ZarnMoveToOriginalControllerDelegateProtocol;

// What the two trash views share beyond RestoreSideView: the session logs of
// Put Back and of their deletion, Put Back's request, and the log viewer's
// notification.
namespace TrashViewCommon {

// The log viewer's notification of a trash command on the session bus: the
// operation, its status, the command's session log and item count, the start
// time (the session record's when empty) and the time since the session
// record started until endTime.
struct LogNotice {
    QString operation;
    QString object;
    QString status;
    QString startTime;
    QString endTime;
    QString sessionFile;
    qint64 totalFileCount = 0;
};
void postLogNotification(const LogNotice &notice);

// Starts a put back of paths for the delegate: the session record, the
// session log with its header (into log), then the request, owned by owner.
ZarnMoveToOriginalController *startPutBack(QObject *owner, ZarnMoveToOriginalControllerDelegateProtocol *delegate,
                                           const QStringList &paths, std::unique_ptr<RemoteFileCommandLog> &log);
// The session record's line of a put back that moved the paths reported.
void recordMoved(const QStringList &reported);
// A moved path's line in the put back's session log and the progress log.
void logMoved(RemoteFileCommandLog &log, const QString &path);
// How a put back ends in the day record: the items moved, uploaded when any moved.
RemoteFileCommandLog::Ending putBackEnding(qint64 moved);

// A deletion's session log with its header naming the paths; its session
// record starts when the request does.
std::unique_ptr<RemoteFileCommandLog> startDeleteLog(const RemoteFileCommandLog::Command &command,
                                                     const QStringList &paths);
// An item the deletion reported deleted: the session log, the progress log
// and the session record.
void logDeleted(RemoteFileCommandLog *log, const QString &itemPath);
// An item that could not be deleted: the run goes on and ends as a failure.
void logDeleteError(RemoteFileCommandLog *log, const QString &itemPath);

} // namespace TrashViewCommon
