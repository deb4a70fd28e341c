/*
 * Drains a queue of paths through the delete script, one request at a time. startDelete fills
 * mDeleteSet and sendNextBatch posts a first batch; the reply handler checks each sent path
 * against the reply, then sends the next batch or ends the delete. The optional mDeleteSet doubles
 * as the sign that an operation exists, so finish and cancelDelete reset it. Failures gather in
 * mDropped and mNotDeleted while the queue runs and decide the ending once it is empty.
 */
#include "storage/legacy/RSyncDeleteController.h"

#include "storage/legacy/LegacyScriptHosts.h"
#include "storage/legacy/LegacyScriptReply.h"
#include "storage/legacy/RSyncDeleteControllerDelegateProtocol.h"
#include "storage/legacy/W2AccountProvider.h"

#include "foundation/log/HCLogger.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/net/URLRequest.h"
#include "foundation/config/User.h"

const QString RSyncDeleteController::kFailureMessage = QStringLiteral("Unable to perform the delete operation.");

RSyncDeleteController::RSyncDeleteController(QObject *parent)
    : QObject(parent)
{
}

// This object is the connection's delegate, so a load still in flight is stopped before the object
// goes.
RSyncDeleteController::~RSyncDeleteController()
{
    if (mConnectionObj)
        mConnectionObj->stopLoading();
}

void RSyncDeleteController::setDelegate(RSyncDeleteControllerDelegateProtocol *delegate)
{
    mDelegateObj.set(delegate);
}

// Creates the queue when there is none. A later startDelete then continues with this queue and
// does not read its own argument.
void RSyncDeleteController::addItemToDeleteSet(const QString &path)
{
    if (!mDeleteSet)
        mDeleteSet = QStringList();
    mDeleteSet->append(path);
}

// The listed forms are compared with the whole path, so "./" is refused while "./a" passes; a
// semicolon is refused anywhere in the path.
bool RSyncDeleteController::canDeleteFile(const QString &path)
{
    static const QStringList refused{QString(QLatin1String("")), QStringLiteral("."), QStringLiteral(".."),
                                     QStringLiteral("./"), QStringLiteral("././"), QStringLiteral("./.")};
    return !path.contains(QLatin1Char(';')) && !refused.contains(path);
}

// A queue of 50 goes out as 24, 24 and 2, provided the body length leaves room for each batch.
QStringList RSyncDeleteController::batchOf(const QStringList &queue)
{
    // 25 go in one request; from 26 on, 24 now and the rest later.
    return queue.size() >= kMaxPathsPerRequest + 1 ? queue.mid(0, kMaxPathsPerRequest - 1) : queue;
}

// Without a delegate or a main controller the long script variant is used, as for an account that
// is not W2.
QUrl RSyncDeleteController::urlForUser(const QString &host) const
{
    const RSyncDeleteControllerDelegateProtocol *d = delegate();
    const W2AccountProvider *main = d ? d->mainController() : nullptr;
    return LegacyScriptHosts::scriptUrl(host, main && main->isW2Account() ? QStringLiteral("/cgi-bin/delete_mac_1206.cgi?")
                                                                         : QStringLiteral("/cgi-bin/delete_mac_long_1206.cgi?"));
}

// Grows the body one path at a time and keeps the last version that stayed below maxLength,
// measured after form encoding. With 8000, a path that brings the body to 7999 bytes is kept and
// one that brings it to 8000 waits for a later batch.
RSyncDeleteController::Body RSyncDeleteController::paramenterForUserPasswordWithPathsForLength(
    const QString &user, const QString &password, const QStringList &paths, int maxLength)
{
    Body result;
    QList<QPair<QString, QString>> pairs{{QStringLiteral("user"), user}, {QStringLiteral("password"), password}};
    result.body = URLRequest::formBody(pairs);
    for (const QString &path : paths) {
        if (result.sent.size() >= kMaxPathsPerRequest)
            break;
        if (!canDeleteFile(path)) {
            result.refused << path;
            continue;
        }
        QList<QPair<QString, QString>> candidate = pairs;
        // Numbering follows the accepted paths, so a refused one leaves no gap: with the second of
        // three refused, the script gets path1 and path2.
        candidate.append({QStringLiteral("path%1").arg(result.sent.size() + 1), LegacyScriptHosts::escapePath(path, false)});
        const QByteArray body = URLRequest::formBody(candidate);
        if (body.size() >= maxLength) {
            // Alone in a request and still too long: it never fits.
            if (result.sent.isEmpty())
                result.refused << path;
            break;
        }
        pairs = candidate;
        result.body = body;
        // The path is kept as it stands in the queue, not escaped, because it is later removed
        // from mDeleteSet and compared with the reply by its text.
        result.sent << path;
    }
    return result;
}

void RSyncDeleteController::startDelete(const QStringList &paths)
{
    // Only a new queue resets the results; continuing an existing one keeps what was dropped or
    // not deleted so far. An empty list of paths ends at once as a success, after deleteDidStart.
    if (!mDeleteSet) {
        mDeleteSet = paths;
        isErrorOccurred = false;
        mDropped.clear();
        mNotDeleted.clear();
        mFirstReason.clear();
    }
    _isRunning = true;
    if (RSyncDeleteControllerDelegateProtocol *d = delegate())
        d->deleteDidStart(this);
    sendNextBatch();
}

void RSyncDeleteController::cancelDelete()
{
    if (!_isRunning)
        return;
    if (ScriptURLConnection *connection = mConnectionObj) {
        // Cleared before the load is stopped, so a late callback from this connection no longer
        // matches mConnectionObj and is ignored.
        mConnectionObj = nullptr;
        connection->stopLoading();
        connection->deleteLater();
    }
    mDeleteSet.reset();
    mSentBatch.clear();
    mNotDeleted.clear();
    mFirstReason.clear();
    _isRunning = false;
    isErrorOccurred = false;
    HCLogger::logAppInterfaceTrace(QStringLiteral("Delete operation cancelled"));
    if (RSyncDeleteControllerDelegateProtocol *d = delegate())
        d->deleteDidCancel(this);
}

// Removes one queue entry per refused path. An entry in mDropped turns the ending into a failure
// even when the other paths were all deleted.
void RSyncDeleteController::dropRefused(const QStringList &paths)
{
    for (const QString &path : paths) {
        mDeleteSet->removeOne(path);
        mDropped << path;
        HCLogger::logAppInterfaceTrace(QStringLiteral("Delete operation skipped a path it cannot send: %1").arg(path));
    }
}

void RSyncDeleteController::sendNextBatch()
{
    User *user = User::sharedUser();
    Body body;
    // Refused paths leave the queue at once, so a batch always sends
    // something or the queue runs dry.
    for (;;) {
        if (mDeleteSet->isEmpty()) {
            // A null text means success to finish. Sent but undeleted paths take precedence, as
            // their failure names them; dropped paths alone give the general message.
            finish(!mNotDeleted.isEmpty() ? notDeletedFailure(QString())
                   : mDropped.isEmpty()   ? QString()
                                          : kFailureMessage);
            return;
        }
        body = paramenterForUserPasswordWithPathsForLength(user->LoggedUserName(), user->LoggedPassword(),
                                                           batchOf(*mDeleteSet), kMaxBodyLength);
        dropRefused(body.refused);
        if (!body.sent.isEmpty())
            break;
    }
    mSentBatch = body.sent;
    const LegacyScriptHosts::Hosts hosts = LegacyScriptHosts::forDeleteAndFolderSize(user->WebServerIP());
    URLRequest request;
    request.url = urlForUser(hosts.main);
    request.setHeader("Content-Type", "application/x-www-form-urlencoded");
    request.body = body.body;
    ScriptURLConnection *connection =
        ScriptURLConnection::initWithRequestAndRetryRequest(request, request.withURL(urlForUser(hosts.retry)), this);
    // Recorded before loading starts, because both callbacks ignore a connection other than
    // mConnectionObj.
    mConnectionObj = connection;
    connection->setDelegate(this);
    connection->startLoading();
}

// A line is read as an action, the marker and the path. For user joe, "unlink /joe/docs/a.txt"
// removes docs/a.txt from the queue, confirms it and yields a File item with the path /docs/a.txt.
// A line with another action still confirms its path but yields no item.
QVariantList RSyncDeleteController::parseOutput(const QString &reply)
{
    mConfirmed.clear();
    mReplyNote.clear();
    QVariantList items;
    const QString marker = QStringLiteral("/") + User::sharedUser()->LoggedUserName();
    const QStringList lines = reply.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line == QLatin1String("Invalid path.")) {
            isErrorOccurred = true;
            HCLogger::logAppInterfaceTrace(QStringLiteral("Delete operation failed with error: Invalid path."));
            continue;
        }
        // With an empty user name the marker is a bare slash, which would match in nearly any
        // path, so no line counts as a deletion then.
        const int at = marker.size() > 1 ? line.indexOf(marker) : -1;
        if (at < 0) {
            if (mReplyNote.isEmpty())
                mReplyNote = line.trimmed();
            continue;
        }
        const QString head = line.left(at);
        const QString deleted = line.mid(at + marker.size());
        if (mDeleteSet)
            mDeleteSet->removeOne(deleted.mid(1));
        mConfirmed.insert(withoutSlashes(deleted));
        if (head.startsWith(QLatin1String("unlink")))
            items << QVariantMap{{QStringLiteral("FilePath"), deleted}, {QStringLiteral("FileType"), QStringLiteral("File")}};
        else if (head.startsWith(QLatin1String("rmdir")))
            items << QVariantMap{{QStringLiteral("FilePath"), deleted}, {QStringLiteral("FileType"), QStringLiteral("Folder")}};
    }
    return items;
}

void RSyncDeleteController::ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection)
{
    // Only the current request's reply counts; one from a dropped connection must not touch the
    // queue.
    if (connection != mConnectionObj || !mDeleteSet)
        return;
    connection->deleteLater();
    const QString reply = QString::fromUtf8(data);
    const QVariantList items = parseOutput(reply);
    const UtilityRunEnd verdict = LegacyScriptReply::ofAnswer(reply);
    // A sent path is deleted only when the reply names it (or a folder
    // holding it). Either way it leaves the queue: resending it would only
    // loop on a path the script does not report.
    QStringList unconfirmed;
    for (const QString &path : std::as_const(mSentBatch)) {
        mDeleteSet->removeOne(path);
        if (!isConfirmed(path))
            unconfirmed << path;
    }
    const bool confirmedNone = unconfirmed.size() == mSentBatch.size();
    mSentBatch.clear();
    // The owner gets the items before the outcome is decided, so what was deleted is reported even
    // if this reply ends the delete. It may cancel in this call, which resets mDeleteSet.
    if (RSyncDeleteControllerDelegateProtocol *d = delegate())
        d->deleteDidReceiveData(items);
    if (!mDeleteSet) // cancelled while the owner took the items
        return;
    // An error line found by the verdict explains more than the first unmatched line, so it comes
    // first.
    const QString reason = !verdict.isSound() ? verdict.cause() : mReplyNote;
    for (const QString &path : std::as_const(unconfirmed))
        HCLogger::logAppInterfaceTrace(QStringLiteral("Delete operation did not delete %1: %2")
                                           .arg(path, reason.isEmpty() ? QStringLiteral("not in the reply") : reason));
    mNotDeleted += unconfirmed;
    if (isErrorOccurred) {
        finish(kFailureMessage);
        return;
    }
    // An error, or a reply that confirmed nothing of its batch, ends the
    // delete: the paths still queued are not deleted either.
    if (!verdict.isSound() || (confirmedNone && !unconfirmed.isEmpty())) {
        // With 30 paths queued and a first reply that confirms none, the 24 sent and the 6 still
        // waiting are all named as not deleted.
        mNotDeleted += *mDeleteSet;
        finish(notDeletedFailure(reason));
        return;
    }
    // A partly confirmed batch does not stop the delete; its reason is kept for the final failure,
    // and later ones do not replace it.
    if (!unconfirmed.isEmpty() && mFirstReason.isEmpty())
        mFirstReason = reason;
    sendNextBatch();
}

bool RSyncDeleteController::isConfirmed(const QString &path) const
{
    // The reply names the item, or a folder it was in.
    QString item = withoutSlashes(path);
    for (;;) {
        if (mConfirmed.contains(item))
            return true;
        const qsizetype slash = item.lastIndexOf(QLatin1Char('/'));
        if (slash < 0)
            return false;
        item.truncate(slash);
    }
}

// Lets "/docs/a/" and "docs/a" compare as equal; inner slashes stay, and a path of slashes alone
// becomes empty.
QString RSyncDeleteController::withoutSlashes(const QString &path)
{
    qsizetype from = 0;
    qsizetype to = path.size();
    while (from < to && path.at(from) == QLatin1Char('/'))
        ++from;
    while (to > from && path.at(to - 1) == QLatin1Char('/'))
        --to;
    return path.mid(from, to - from);
}

QString RSyncDeleteController::notDeletedFailure(const QString &reason) const
{
    // The ending on a drained queue passes no reason, so the first one recorded stands in.
    const QString why = reason.isEmpty() ? mFirstReason : reason;
    QString text = kFailureMessage;
    // The reason can be text from the script's reply, so the password is masked before it reaches
    // the owner.
    if (!why.isEmpty())
        text += QStringLiteral(" Reason: ") + LegacyScriptHosts::redacted(why, {User::sharedUser()->LoggedPassword()});
    return text + QStringLiteral("\nNot deleted: ") + mNotDeleted.join(QStringLiteral(", "));
}

// A failed connection ends the whole delete: the remaining queue is discarded and the message is
// the connection's own text, without a list of paths.
void RSyncDeleteController::connectionFailedWithErrorConnection(const ConnectionError &error,
                                                                ScriptURLConnection *connection)
{
    if (connection != mConnectionObj)
        return;
    connection->deleteLater();
    const QString message = LegacyScriptHosts::redacted(error.localizedDescription, {User::sharedUser()->LoggedPassword()});
    HCLogger::logAppInterfaceTrace(message);
    finish(message);
}

// Callers build the error text beforehand, since the lists it draws on are cleared here. The
// delegate is told last, so it finds the controller idle and can start another delete from its
// callback.
void RSyncDeleteController::finish(const QString &error)
{
    // A finished or failed operation leaves nothing behind for the next start.
    mDeleteSet.reset();
    mSentBatch.clear();
    mNotDeleted.clear();
    mFirstReason.clear();
    _isRunning = false;
    isErrorOccurred = false;
    RSyncDeleteControllerDelegateProtocol *d = delegate();
    if (!d)
        return;
    if (error.isNull())
        d->deleteDidFinishSuccessfully(this);
    else
        d->deleteDidFailWithError(error, this);
}
