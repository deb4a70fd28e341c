/*
 * Decides whether a local backup may start now, and talks to the user through the session on the
 * way. run takes its checks in a fixed order and returns at the first one that fails, so the user
 * sees at most one refusal, and only its last step sets Start. A connected USB drive adds a
 * question before the final check, which uses destinationIsInSet to keep a backup from going onto
 * a drive that is itself being backed up.
 */
#include "localbackup/LocalBackupNowChecks.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "foundation/rules/AlertPanelRules.h"
#include "foundation/system/HCUtilityVolumes.h"
#include "platform/MountRoot.h"
#include "platform/StartupVolume.h"
#include "session/Session.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString text(const char *key)
{
    return HCLocalizedString(QLatin1String(key));
}

// An alert with its one button; the answer does not matter.
void alert(Session &session, const char *message)
{
    session.askUser(text(message), {text("OK")});
}

} // namespace

// If the drive's path is /Volumes/Data, the entries /Volumes/Data and /Volumes match, but
// /Volumes/Data/Photos does not. The drive goes first and the entry second in isAtOrBelow;
// swapped, the test would be turned round.
bool LocalBackupNowChecks::destinationIsInSet(const QString &destinationName, const QStringList &savedSet)
{
    const QString drive = platform::MountRoot::volumePath(destinationName);
    const bool startup = destinationName == platform::StartupVolume::name();
    for (const QString &item : savedSet) {
        if (item.isEmpty())
            continue;
        // Cleaning drops a trailing slash and resolves "..", so that "/Volumes/Data/" compares
        // like "/Volumes/Data".
        const QString entry = QDir::cleanPath(item);
        if (entry == QLatin1String("/")) {
            // "/" holds the startup volume's files, not the other drives.
            if (startup)
                return true;
            // Another entry, such as /Volumes, may still cover the drive, so the search goes on.
            continue;
        }
        // The drive itself, or a folder above it; a folder of the drive
        // lies below it and is backed up elsewhere.
        if (platform::StartupVolume::isAtOrBelow(drive, entry))
            return true;
    }
    return false;
}

LocalBackupNowChecks::Result LocalBackupNowChecks::run(const Facts &facts, Session &session) const
{
    Result result;
    if (facts.onlineBackupRunning) {
        const qint64 answer = session.askUser(text("Backup is in progress. Would you like to schedule Local Backup?"),
                                              {text("Yes"), text("No")});
        // Any answer but the first button counts as a refusal, including a panel closed without
        // one.
        result.outcome = answer == AlertAnswer::kFirstButton ? Outcome::ScheduleInstead : Outcome::Refused;
        return result;
    }
    if (facts.reIndexInProgress) {
        alert(session, "Unable to proceed as database re-indexing is underway.");
        return result;
    }
    // The hook is optional and runs only once neither an online backup nor re-indexing has ended
    // the run.
    if (beforeSetCheck)
        beforeSetCheck();
    if (facts.setEmpty) {
        // A locked empty set is the administrator's choice: nothing to say.
        if (!facts.setLocked)
            alert(session, "Please select file(s)/folder(s) for local backup.");
        return result;
    }
    const QString destination = platform::MountRoot::volumePath(facts.destinationName);
    // Caught before the path is used, so the test for an ejected volume only deals with a named
    // drive.
    if (facts.destinationName.isEmpty()) {
        alert(session, "Please select destination drive.");
        return result;
    }
    if (!QFileInfo::exists(destination)) {
        alert(session, "Selected destination volume has been ejected. Please choose another destination volume.");
        return result;
    }
    // Without an isWritable function every path counts as not writable, so run ends in a refusal
    // and does not start unchecked.
    const auto writable = [this](const QString &path) { return isWritable && isWritable(path); };
    if (!facts.destinationRecordExists) {
        // Without a destination record, the volume named in the pop-up decides only which message
        // appears; run ends either way.
        if (!writable(platform::MountRoot::volumePath(facts.popUpTitle)))
            session.askUserWithTitle(
                text("You do not have sufficient access rights for this volume. Please select another volume for "
                     "local backup."),
                text("Permission denied!"), {text("OK")});
        else
            alert(session, "Please select destination volume.");
        return result;
    }
    if (!writable(destination)) {
        alert(session,
              "Selected destination volume doesn't have proper permission. Please choose another destination volume.");
        return result;
    }
    // Filled before the USB question and the backup set check, so it is also set when one of them
    // stops the run. Callers must go by the outcome to know whether to start.
    result.acceptedDestination = facts.destinationName;
    if (HCUtility::isConnectedViaUSB(destination)) {
        // The note fills the second "%@" of the question; for a drive that is not FAT it is empty
        // and nothing follows the question.
        const QString note = HCUtility::isFATFileSystem(destination)
                                 ? text("\n\nNote: This is a FAT32 format drive, so it can backup files only up to 4 GB "
                                        "in size.")
                                 : QString();
        const qint64 answer = session.askUser(
            TextFormat::fill(text("You have selected '%@' volume for local backup. Would you like to proceed?%@"),
                             {facts.destinationName, note}),
            {text("Yes"), text("No")});
        // Only "Yes" goes on: a panel put away unanswered starts nothing.
        if (answer != AlertAnswer::kFirstButton)
            return result;
    }
    // Comes after the USB question, so a drive the user has just confirmed can still be turned
    // down here.
    if (destinationIsInSet(facts.destinationName, facts.savedSet)) {
        session.askUser(TextFormat::fill(text("You cannot select '%@' volume as your portable backup location.Reason: "
                                              "The selected volume is part of your backup set."),
                                         {facts.destinationName}),
                        {text("OK")});
        return result;
    }
    result.outcome = Outcome::Start;
    return result;
}
