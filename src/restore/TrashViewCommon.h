#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QObject;
class RemoteFileCommandLog;
class ZarnMoveToOriginalController;
class ZarnMoveToOriginalControllerDelegateProtocol;

// What the two trash views share beyond RestoreSideView: Put Back's request
// and session record, and the log viewer's notification.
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

} // namespace TrashViewCommon
