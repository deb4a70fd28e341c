// Renaming a file or folder of the account in place, from the tree.

#include "restore/RemoteViewController.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityParsers.h"
#include "platform/MainBundle.h"
#include "restore/RemoteFileCommands.h"
#include "restore/RestoreDeletion.h"
#include "session/Session.h"
#include "storage/operations/OVRenameController.h"

namespace {

// Renames one item of the online account and brings the tree, the saved backup set and the logs
// into line with the result. commitRename turns the edited name into an old and a new path, notes
// the old one as pending and starts a controller, whose results come back through the renameDid
// methods. The pending paths, each controller's own paths, the current log and the success flag
// are shared through the RemoteFileCommands object. Success must be noted before renameDiDFinish,
// which reads the flag, and the busy display ends there once no path is pending.
QString joined(const QString &parent, const QString &name)
{
    return parent.isEmpty() ? name : parent + QLatin1Char('/') + name;
}

QString versionLine()
{
    return QStringLiteral("%1 Version: %2")
        .arg(HCLocalizedString(QStringLiteral("ApplicationName")), platform::MainBundle::bundleVersion());
}

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

// A rename that failed: its line goes to the trace, the session record and
// the rename log, which ends "Failure" with its end time and the day's
// record; the message line says so.
void failRename(RemoteViewController *view, RemoteFileCommandLog *log, const QString &line, bool upload, bool report)
{
    trace(line);
    RemoteFileCommandLog::message(line);
    view->DisplayMessage(HCLocalizedString(QStringLiteral("Unable to rename. Try later.")));
    // With no rename log the trace and the message line have still been written; only the record
    // is left out.
    if (!log)
        return;
    log->write(line, true);
    log->markFailure();
    // The callers choose the last steps: a failure of a single path neither uploads nor reports,
    // failing result lines only report, and a failure of the utility does both.
    if (upload)
        RemoteFileCommandLog::upload(view->session(), QStringLiteral("Rename"));
    log->writeEnd();
    log->recordDay(view->session(), QStringLiteral("Rename"), 1);
    if (report)
        log->report(view->session());
}

} // namespace

QSet<QString> RemoteViewController::mRenameItems() const { return fileCommands()->renameItems; }
bool RemoteViewController::isRenameSuccessFul() const { return fileCommands()->isRenameSuccessFul; }

QString RemoteViewController::mRenameSessionFilePath() const
{
    const RemoteFileCommands *commands = fileCommands();
    // Empty until a first rename has created a log.
    return commands->renameLog ? commands->renameLog->sessionFilePath() : QString();
}

void RemoteViewController::RenameFile(const TreeViewNodePtr &clicked)
{
    // A drive's items are no account's: a rename from it would rename
    // the online account's item of that path.
    if (reindexRefused() || mIsLocalDiskRestoreFlag)
        return;
    displayRefreshGuide(false);
    DisplayMessage(QString());
    // The dummy node stands for no item of the account, so it cannot be edited; commitRename makes
    // the same check again.
    if (!clicked || !mController || clicked == mController->mDummyNode())
        return;
    // The edit keeps the tree's name rules from its first key.
    controlTextDidBeginEditing(clicked->relativePath());
    // This only asks for the edit. Nothing is renamed until commitRename receives the new name.
    emit editNameRequested(clicked->fullPath());
}

// False means that nothing was started. True means only that the request was handed over; whether
// it worked is told later by the callbacks.
bool RemoteViewController::commitRename(const TreeViewNodePtr &node, const QString &column, const QString &newName)
{
    if (!node || !mController || node == mController->mDummyNode() || column != QLatin1String("Name"))
        return false;
    if (mIsLocalDiskRestoreFlag)
        return false;
    const QString name = cellNameAfterEdit(newName, node->relativePath());
    if (name.isEmpty() || name == node->relativePath())
        return false;
    const QString oldPath = QLatin1Char('/') + node->fullPath();
    // Only the last component changes: docs/a.txt edited to b.txt gives /docs/a.txt and
    // /docs/b.txt. The leading slash belongs to the request; the tree's keys have none.
    const QString newPath = RestoreDeletion::parentPath(oldPath) + QLatin1Char('/') + name;

    RemoteFileCommands *commands = fileCommands();
    auto *controller = new OVRenameController(commands);
    controller->setDelegate(commands);
    if (User::sharedUser()->isZarnUser())
        controller->setProxyObjectWithSettingsFile(
            OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::ProxySetting));
    controller->setExecutorPath(HCLocalizedString(QStringLiteral("ExecuterPathZarn")));
    commands->renameItems.insert(oldPath);
    // The path is noted twice, in the pending set and under its controller, so renameDiDFinish can
    // clear it even if no result ever named it. Both entries must exist before the start, which
    // may end at once.
    commands->renameOriginals.insert(controller, {oldPath});
    // Replaces the log of an earlier rename; the callbacks write to whichever log is current.
    commands->renameLog = std::make_unique<RemoteFileCommandLog>(RemoteFileCommandLog::rename());
    commands->renameLog->openSessionLog();
    controller->setDeviceId(mRestoreDeviceIdValue);
    // Busy first: a refused request ends before the start returns.
    startAnimation();
    setOperationName(HCLocalizedString(QStringLiteral("Renaming...")));
    controller->startRenameWithPaths(
        {QVariantMap{{QStringLiteral("RenamedPath"), newPath}, {QStringLiteral("OriginalPath"), oldPath}}});
    return true;
}

void RemoteViewController::renameDidStart()
{
    RemoteFileCommands *commands = fileCommands();
    // Cleared at each start, so the success of an earlier rename cannot close this one as
    // successful.
    commands->isRenameSuccessFul = false;
    if (commands->renameLog)
        commands->renameLog->startRecord();
}

// Moves everything the view holds under the old path to the new one: the node, the nodes below it
// and the saved paths.
void RemoteViewController::renameDidReceiveDataNewPath(const QString &oldPath, const QString &newPath)
{
    RemoteFileCommands *commands = fileCommands();
    commands->renameItems.remove(oldPath);
    if (mController) {
        const QString from = oldPath.mid(1);
        // The parent comes from the old path and only the last component from the new one, so the
        // item stays in its folder. An item at the top has an empty parent, and joined then
        // returns the bare name without a slash.
        const QString to = joined(RestoreDeletion::parentPath(from), RestoreDeletion::lastComponent(newPath.mid(1)));
        TreeViewNodeMap &map = mController->mMapTable();
        const TreeViewNodePtr node = map.value(from);
        if (node) {
            // The map is keyed by path, so the same node is taken out and put back under its new
            // key before its shown name changes.
            map.remove(from);
            map.insert(to, node);
            node->renameTreeNodeWithName(RestoreDeletion::lastComponent(to));
        }
        // A path without a node is treated as a folder, because saved paths may lie below it even
        // though the tree has not loaded it.
        const bool folder = !node || !node->isAFile();
        if (folder) {
            // The closing slash keeps siblings out: renaming docs/a must not touch docs/ab.
            const QString fromPrefix = from + QLatin1Char('/');
            const QString toPrefix = to + QLatin1Char('/');
            // The loop runs over a copy because it removes and inserts keys in the map itself.
            const QHash<QString, TreeViewNodePtr> all = map.snapshot();
            for (auto it = all.begin(); it != all.end(); ++it) {
                if (it.key().startsWith(fromPrefix)) {
                    map.remove(it.key());
                    // With docs/a renamed to docs/b, the prefix docs/a/ is 7 characters long, so
                    // docs/a/x.txt leaves x.txt and becomes docs/b/x.txt.
                    map.insert(toPrefix + it.key().mid(fromPrefix.size()), it.value());
                }
            }
            // Saved paths below the folder that are not nodes yet move too,
            // or the rewritten restore set would keep the old name.
            SavedPathSet saved = mController->mBackupSet();
            SavedPathSet moved;
            bool changed = false;
            for (const QString &path : saved) {
                if (path == from || path.startsWith(fromPrefix)) {
                    // Here the cut is made without the slash: docs/a/x leaves /x and gives
                    // docs/b/x, while docs/a itself leaves nothing and gives docs/b.
                    moved.insert(to + path.mid(from.size()));
                    changed = true;
                } else {
                    moved.insert(path);
                }
            }
            if (changed)
                mController->setMBackupSet(moved);
        }
        // Read after the changes above, so it is searched for the new name. The set goes to disk
        // only if it holds the renamed item or, for a folder, something below it.
        const QSet<QString> checked = mController->getBackupSet();
        bool rewrite = checked.contains(to);
        if (!rewrite && folder) {
            for (const QString &path : checked) {
                if (path.startsWith(to + QLatin1Char('/'))) {
                    rewrite = true;
                    break;
                }
            }
        }
        if (rewrite)
            saveDataToDisk();
    }
    const QString text = QStringLiteral("%1\nRenamed from [%2] to [%3]").arg(versionLine(), oldPath, newPath);
    trace(text);
    if (commands->renameLog)
        commands->renameLog->write(text, true);
    HCBackupProgressLogger::progressLogger()->logSyncInteractiveSessionFlush(text, true);
    RemoteFileCommandLog::message(text);
    reloadData();
}

void RemoteViewController::renameDidReceiveErrorsForOldPathToNewPath(const QString &reason, const QString &oldPath,
                                                                    const QString &newPath)
{
    RemoteFileCommands *commands = fileCommands();
    // Only the pending mark goes here. The animation and the controller are left to
    // renameDiDFinish.
    commands->renameItems.remove(oldPath);
    const QString why = HCUtility::isStringContainsKeyString(reason, QStringLiteral("unauthorized user"))
                            ? QStringLiteral("Unable to continue the rename operation. Reason : Unexpected error. ")
                            : reason;
    failRename(this, commands->renameLog.get(),
               QStringLiteral("Renaming from [%1] to [%2] failed. Reason: %3.").arg(oldPath, newPath, why), false, false);
    RemoteFileCommandLog::message(QStringLiteral("Renaming from %1 to %2 failed.").arg(oldPath, newPath));
}

void RemoteViewController::renameDidFinishSuccessfully()
{
    RemoteFileCommands *commands = fileCommands();
    commands->isRenameSuccessFul = true;
    // Marks the log but does not close it; renameDiDFinish does that when the last pending path is
    // gone.
    if (commands->renameLog)
        commands->renameLog->markSuccess();
}

// The result lines named a failure: text is what they said.
void RemoteViewController::renameDidFailWithError(const QString &text)
{
    // A text of fewer than two characters, such as a lone line break, names no failure and is
    // ignored.
    if (text.size() < 2)
        return;
    failRename(this, fileCommands()->renameLog.get(), QStringLiteral("Rename operation failed with error: %1").arg(text),
               false, true);
}

// The utility itself failed: the displayed name goes back to the old one.
void RemoteViewController::renameDidFailWithError(const QString &error, const QString &firstLine)
{
    RemoteFileCommands *commands = fileCommands();
    // The first four characters are dropped and the rest is taken as the old path. If it does not
    // match a pending entry nothing is removed, and renameDiDFinish clears the path through its
    // controller.
    commands->renameItems.remove(firstLine.mid(4));
    stopAnimation();
    const QString reason = HCUtility::isStringContainsKeyString(error, QStringLiteral("encryption verification failed"))
                               ? QStringLiteral("encryption verification failed")
                               : error;
    // The displayed name goes back to the old one.
    reloadData();
    failRename(this, commands->renameLog.get(),
               HCUtility::isStringContainsKeyString(reason, QStringLiteral("unauthorized user"))
                   ? QStringLiteral("Unable to continue the rename operation.\n Reason : Unexpected error.")
                   : QStringLiteral("Rename operation failed with error: %1\n").arg(reason),
               true, true);
    // The request for the alert goes out last, when the failure is already logged and the busy
    // display has stopped.
    if (reason.toLower().contains(QLatin1String("encryption verification failed")))
        emit ShowAlertForEncryptionVerificationRequested();
}

// Every rename ends here, however it ended: its paths leave the pending
// set, so no ending keeps the view busy.
void RemoteViewController::renameDiDFinish(OVRenameController *controller)
{
    RemoteFileCommands *commands = fileCommands();
    // take also removes the controller's entry, so a second call for the same controller finds an
    // empty list.
    for (const QString &path : commands->renameOriginals.take(controller))
        commands->renameItems.remove(path);
    if (controller)
        controller->deleteLater();
    // While another rename is pending the view stays busy, and the last one to finish closes the
    // record.
    if (!commands->renameItems.isEmpty())
        return;
    stopAnimation();
    RemoteFileCommandLog *log = commands->renameLog.get();
    // A successful rename closes its log as a request for one item. Otherwise the record was
    // already ended by failRename, or there is none, and only the upload is left.
    if (commands->isRenameSuccessFul && log)
        log->end(session(), QStringLiteral("Rename"), 1, RemoteFileCommandLog::RecordForm::Request);
    else
        RemoteFileCommandLog::upload(session(), QStringLiteral("Rename"));
}
