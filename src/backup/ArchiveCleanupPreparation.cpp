/*
 * Turns raw lists of considered files, deleted files and thumbnails into one read-only list of
 * what a cleanup will delete. prepare() clears leftovers, lets the older search fill its lists,
 * merges the considered paths into a fingerprint set, and then admits candidates and thumbnails by
 * looking them up there. That set links the two merges: being in it means considered, being marked
 * means already listed. The order is therefore fixed, and since the merges consume their input
 * files, another run needs fresh lists.
 */
#include "backup/ArchiveCleanupPreparation.h"

#include "backup/ArchiveCleanupCandidates.h"
#include "backup/ArchiveCleanupLineSet.h"
#include "backup/ArchiveCleanupListMerge.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "storage/operations/UtilityListItems.h"

#include <QFile>
#include <QFileInfo>

namespace {

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

// The text found under the key is a path template; the user name is filled in before the path is
// standardised.
QString listPath(const char *key, const QString &userName)
{
    return TextFormat::standardizedPath(TextFormat::fill(HCLocalizedString(QString::fromLatin1(key)), {userName}));
}

} // namespace

ArchiveCleanupPreparation::Lists ArchiveCleanupPreparation::Lists::forUser(const QString &userName)
{
    // The values are matched to the members of Lists by position. All are QStrings, so a swapped
    // pair would still compile and send one list's lines to another's file.
    return {listPath("ArchiveCleanupFileList", userName),
            listPath("ArchiveCleanupNewDBDeletedFileList", userName),
            listPath("ArchiveCleanupNewDbThumbnailList", userName),
            listPath("ArchiveCleanupOldDBTotalFileList", userName),
            listPath("ArchiveCleanupOldDBDeletedFileList", userName),
            listPath("ArchiveCleanupOldDbThumbnailList", userName),
            listPath("ArchiveCleanupTotalFilesList", userName),
            listPath("CleanupPlist", userName),
            listPath("ArchiveCleanupTotalThumbnailList", userName)};
}

ArchiveCleanupPreparation::Outcome ArchiveCleanupPreparation::prepare(const QStringList &setPaths,
                                                                      const QString &mpcName,
                                                                      const OlderSearch &search,
                                                                      const std::atomic<bool> &cancel,
                                                                      const QStringList &within)
{
    Outcome outcome;
    trace(QStringLiteral("Start Archive cleanup"));
    removeExistingFileList();
    QFile::remove(mLists.cleanupList);
    // A set cancel flag ends only this search. The merges below still run on what was gathered and
    // prepared can still come back true, so the caller has to look at the flag itself.
    checkfilesToDeleteForOldDB(setPaths, mpcName, search, cancel);
    ArchiveCleanupLineSet considered;
    const qint64 total = getConsideredFilesAndCompareDeletedFilesList(&considered, &outcome.failure);
    // Only a negative total is a failure. A total of 0 goes on, and every candidate is then
    // refused because no path was considered.
    if (total < 0)
        return outcome;
    trace(QStringLiteral("Total Files considered for cleanup is: %1").arg(total));
    // When no deleted list exists this gives 0 and 0 and writes no file, which still counts as
    // prepared.
    const std::optional<std::pair<qint64, qint64>> listed = writeCleanupList(&considered, within, &outcome.failure);
    if (!listed)
        return outcome;
    // The list shown is the list deleted: nobody changes it in between.
    if (QFileInfo::exists(mLists.cleanupList))
        QFile::setPermissions(mLists.cleanupList, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    trace(QStringLiteral("Preparing File List completed successfully and coutn of deleted files is: %1").arg(listed->first));
    outcome.prepared = true;
    outcome.total = total;
    outcome.candidates = listed->first;
    outcome.thumbnails = listed->second;
    return outcome;
}

// The older lists are appended to by the search, so lines left from an earlier run would join the
// new ones. The daemon's lists are spared because they are input to this run; mergeLists() removes
// them once they have been used.
void ArchiveCleanupPreparation::removeExistingFileList()
{
    for (const QString &path : {mLists.totalFiles, mLists.olderDeleted, mLists.olderConsidered, mLists.olderThumbnails,
                                mLists.totalThumbnails})
        QFile::remove(path);
}

void ArchiveCleanupPreparation::checkfilesToDeleteForOldDB(const QStringList &setPaths, const QString &mpcName,
                                                           const OlderSearch &search, const std::atomic<bool> &cancel)
{
    // Calling an empty std::function would throw; without a search only the daemon's lists count.
    if (!search)
        return;
    for (const QString &setPath : setPaths) {
        // The flag is looked at between two paths; this loop does not break off a search already
        // running.
        if (cancel)
            break;
        // The two parts are joined as they stand, so the set path must bring its own separator:
        // "PC1" and "/Users/a" give "PC1/Users/a".
        search(mpcName.isEmpty() ? setPath : mpcName + setPath);
    }
}

// The considered paths, each counted once; a line that is no path a
// cleanup could delete is not counted either. The considered set is the
// merge's own set of the lines written.
qint64 ArchiveCleanupPreparation::getConsideredFilesAndCompareDeletedFilesList(ArchiveCleanupLineSet *considered,
                                                                              QString *failure)
{
    qint64 refused = 0;
    const ArchiveCleanupListMerge::Keep keep = [considered, &refused](QByteArrayView line,
                                                                      const ArchiveCleanupLineSet::Fingerprint &print) {
        // A refused line never enters the set: each time it occurs, it is
        // refused and counted again.
        if (UtilityListItems::deletePathRefusal(line)) {
            ++refused;
            return false;
        }
        // The result of the insert decides whether the line is kept. With A and B in the older
        // list and B and C in the daemon's, the second B is dropped and the total is 3.
        return considered->insert(print);
    };
    // Sizes the set for the expected number of lines. Only an empty set may be replaced, as the
    // assignment would throw away fingerprints already collected.
    const ArchiveCleanupListMerge::Expect expect = [considered](qint64 lines) {
        if (considered->size() == 0)
            *considered = ArchiveCleanupLineSet(lines);
    };
    const std::optional<qint64> total =
        mergeLists({mLists.olderConsidered, mLists.daemonConsidered}, keep, mLists.totalFiles,
                   "No considered files exist to delete", "Failed to create total considered file path: %1 with Error:%2 ",
                   failure, {}, {}, expect, {considered});
    // Only the count and the filled set are needed from this merge, so its output file goes at
    // once.
    QFile::remove(mLists.totalFiles);
    if (refused > 0)
        trace(QStringLiteral("Considered lines that are no deletable path, not counted: %1").arg(refused));
    // -1 is kept apart from 0, which is a merge that succeeded without keeping a line.
    return total.value_or(-1);
}

// The list shown and deleted: each candidate once, only a deletable path,
// only one of the considered paths and, for a selective cleanup, only under
// the chosen rows; then the thumbnails of those candidates and no others.
// Candidates and thumbnails, or nothing with the failure set.
std::optional<std::pair<qint64, qint64>> ArchiveCleanupPreparation::writeCleanupList(
    ArchiveCleanupLineSet *considered, const QStringList &within, QString *failure)
{
    // A candidate listed is marked among the considered paths: each line is
    // looked up once, and the candidates need no set of their own.
    using State = ArchiveCleanupLineSet::State;
    ArchiveCleanupLineSet thumbnailsListed;
    RefusalTrace refusals;
    qint64 thumbnails = 0;
    const ArchiveCleanupListMerge::Keep keepCandidate = [&](QByteArrayView line,
                                                            const ArchiveCleanupLineSet::Fingerprint &print) {
        // Marked means the same path was listed before, so the repeat is dropped without a trace.
        // Absent leads to a refusal, and any other state is a considered path not yet listed.
        const State state = considered->stateOf(print);
        if (state == State::Marked)
            return false;
        // A considered path is a deletable one: it was checked on its way in.
        const char *reason = nullptr;
        // The path check is asked first so that the trace gives the more exact reason; being
        // absent from the set is enough for a refusal either way.
        if (state == State::Absent) {
            reason = UtilityListItems::deletePathRefusal(line);
            if (!reason)
                reason = "not among the considered paths";
        }
        // An empty within means a full cleanup. The line is decoded to a QString only when there
        // are rows to compare it with.
        if (!reason && !within.isEmpty() && !ArchiveCleanupCandidates::isWithin(QString::fromUtf8(line), within))
            reason = "outside the chosen rows";
        if (reason)
            return refusals.refuse(line, reason);
        // The mark does two jobs: it stops a repeat of this line and lets the file's thumbnails
        // through below. It must come after all the checks, or thumbnails of a refused file would
        // be listed.
        considered->mark(print);
        return true;
    };
    // Relies on the candidates having been judged already, since it asks for their marks. A line
    // already listed, as a candidate or as a thumbnail, is skipped silently.
    const ArchiveCleanupListMerge::Keep keepThumbnail = [&](QByteArrayView line,
                                                            const ArchiveCleanupLineSet::Fingerprint &print) {
        if (considered->stateOf(print) == State::Marked || thumbnailsListed.contains(print))
            return false;
        // A thumbnail need not be among the considered paths itself, so unlike a considered
        // candidate it gets the path check here.
        const char *reason = UtilityListItems::deletePathRefusal(line);
        const QByteArrayView owner = UtilityListItems::thumbnailOwner(line);
        // The owner must be marked, not merely considered: a thumbnail whose file was outside the
        // chosen rows is refused along with it.
        if (!reason
            && (owner.isEmpty()
                || considered->stateOf(ArchiveCleanupLineSet::fingerprintOf(owner)) != State::Marked))
            reason = "no thumbnail of a listed file";
        if (reason)
            return refusals.refuse(line, reason);
        thumbnailsListed.insert(print);
        ++thumbnails;
        return true;
    };
    // Candidates are passed as the main lists and thumbnails as the further ones, which puts every
    // mark in place before the first thumbnail is looked at.
    const std::optional<qint64> listed =
        mergeLists({mLists.olderDeleted, mLists.daemonDeleted}, keepCandidate, mLists.cleanupList,
                   "No deleted files exist to delete", "Failed to create deleted file path: %1 with Error:%2 ", failure,
                   {mLists.olderThumbnails, mLists.daemonThumbnails}, keepThumbnail, {}, {considered});
    // Comes before the failure check so that the refusals are summed up even when the merge
    // failed.
    refusals.summarise();
    if (!listed)
        return std::nullopt;
    // The merge counts all lines written. With 120 lines of which 20 are thumbnails, the result is
    // 100 candidates and 20 thumbnails.
    return std::pair{listed.value() - thumbnails, thumbnails};
}

std::optional<qint64> ArchiveCleanupPreparation::mergeLists(const QStringList &lists,
                                                            const ArchiveCleanupListMerge::Keep &keep,
                                                            const QString &destination, const char *noneTrace,
                                                            const char *failedTrace, QString *failure,
                                                            const QStringList &moreLists,
                                                            const ArchiveCleanupListMerge::Keep &keepMore,
                                                            const ArchiveCleanupListMerge::Expect &expect,
                                                            const QList<const ArchiveCleanupLineSet *> &lookups)
{
    QList<ArchiveCleanupListMerge::Source> sources;
    for (const QString &list : lists)
        if (QFileInfo::exists(list))
            sources.append({list, keep, lookups});
    // Must be taken before the further lists are appended, or thumbnail lists alone would pass for
    // main lists.
    const bool mainListsExist = !sources.isEmpty();
    for (const QString &list : moreLists)
        if (QFileInfo::exists(list))
            sources.append({list, keepMore, lookups});
    // Starts at 0 rather than empty: having no main list is an empty result, not a failure.
    std::optional<qint64> written = 0;
    QString error;
    if (!mainListsExist)
        trace(QString::fromLatin1(noneTrace));
    // Thumbnails without their files are not listed either.
    if (mainListsExist)
        written = ArchiveCleanupListMerge::writeKept(sources, destination, &error, expect);
    // The input lists are removed whether the merge succeeded, failed or never ran, including
    // further lists that were not read.
    for (const QString &list : lists + moreLists)
        QFile::remove(list);
    if (!written) {
        trace(QString::fromLatin1(failedTrace).arg(destination, error));
        *failure = error;
    }
    return written;
}

// Always returns false, so a rule can trace a line and drop it in one statement. The count goes on
// rising past the bound because summarise() needs the full number.
bool ArchiveCleanupPreparation::RefusalTrace::refuse(QByteArrayView line, const char *reason)
{
    // A list of millions of bad lines must not become a trace of millions.
    if (++count <= kTracedLines)
        ArchiveCleanupCandidates::traceRefused(QString::fromUtf8(line), reason);
    return false;
}

// One count serves candidates and thumbnails together. With 250 refusals the first 100 are traced
// singly and this line reports 150 more.
void ArchiveCleanupPreparation::RefusalTrace::summarise() const
{
    if (count > kTracedLines)
        trace(QStringLiteral("Not listed for archive cleanup: %1 more lines").arg(count - kTracedLines));
}
