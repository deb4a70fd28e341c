#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ExclusionFilePanel;
class QObject;
class RemoteFileCommandLog;
class ZarnMoveToOriginalController;
class ZarnMoveToOriginalControllerDelegateProtocol;
class QLineEdit;
class QWidget;
class RemoteViewController;
class Session;

// What the two trash views share: the machine label, their alerts and the
// restore destination's chooser.
namespace TrashViewCommon {

// "[My Orvane: %@ ]" with the user's machine folder name, else the computer's.
QString machineLabel(Session *session);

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

// A modal alert with "OK"; an empty title is the application's full name.
void alert(Session *session, const QString &message, const QString &title = QString());

// The destination chooser, opened on the label's folder. A usable folder goes
// to the label, the restore view and the "RestorePath" file; an unwritable one
// is refused; a cancel writes the label's folder to the file again.
void chooseDestination(Session *session, std::shared_ptr<ExclusionFilePanel> &panel, QWidget *parent,
                       QLineEdit *label, RemoteViewController *remote,
                       const std::function<bool(const QString &)> &writabilityTest);

} // namespace TrashViewCommon
