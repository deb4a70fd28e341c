/*
 * Decides when an engine that lost its connection starts again, and turns a run's counters and
 * flags into one outcome with its message. The functions keep no state, so each answer is only as
 * current as the counts the caller passes in.
 */
#include "engines/EngineRunRules.h"

#include "engines/ZarnTiming.h"

namespace EngineRunRules {

// Counts 0 to 8 get the long wait whatever the other engine does. From 9 on the other engine's
// count decides: (9, 3) gives the short wait, (9, 0) and (9, 10) give none.
std::optional<double> retryDelay(int restartsBefore, int otherEngineRestarts)
{
    if (restartsBefore <= 8)
        return ZarnTiming::kRetryLong;
    if (otherEngineRestarts >= 1 && otherEngineRestarts <= 9)
        return ZarnTiming::kRetryShort;
    return std::nullopt;
}

QString connectionFailureText()
{
    return QStringLiteral("Unable to continue the operation. Reason: Connection Failed. Unable to connect to the server. "
                          "Try later");
}

// The first match wins, so the order matters: with maintenance set and both engines at 10
// restarts, a restore reports maintenance but a backup the connection failure.
Outcome outcomeOf(const RunState &state, const QString &restoreFailure)
{
    const QString maintenance = QStringLiteral("Account is under maintenance");
    if (state.restore) {
        if (state.maintenance)
            return {Outcome::Failure, maintenance};
        // Restarts of 10 and 9 let a restore go on to the later checks.
        if (state.restarts1 >= 10 && state.restarts2 >= 10)
            return {Outcome::Failure, connectionFailureText()};
        if (state.cancelled)
            return {Outcome::Cancel, {}};
        if (state.failures > 0)
            return {Outcome::Failure, restoreFailure};
        return {Outcome::Success, {}};
    }
    if (state.restarts1 > 9 || state.restarts2 >= 10)
        return {Outcome::Failure, connectionFailureText()};
    if (state.cancelled)
        return {Outcome::Cancel, {}};
    if (state.overQuota)
        return {Outcome::OverQuota, QStringLiteral("Quota Exceeded")};
    if (state.maintenance)
        return {Outcome::Failure, maintenance};
    if (state.failures > 0)
        return {Outcome::Failure, {}};
    return {Outcome::Success, {}};
}

QString finishTrace(const FinishState &state)
{
    // Each arg call fills the lowest marker left, so the calls must keep the text's order.
    return QStringLiteral("mIsBackupCancel: %1 mAccountUnderMaintananceErrFlag: %2 mIsBackupRunning: %3 isRestore: %4 "
                          "mEngineOneRetryFlag: %5 mEngineTwoRetryFlag: %6 mBackupsetFileCount: %7 "
                          "mBackupsetCountOnTheFly: %8 mFilesEnumerationDone: %9")
        .arg(int(state.cancelled))
        .arg(int(state.maintenance))
        .arg(int(state.backupRunning))
        .arg(int(state.restore))
        .arg(int(state.retry1))
        .arg(int(state.retry2))
        .arg(state.listsWritten)
        .arg(state.lastListTaken)
        .arg(int(state.enumerationDone));
}

} // namespace EngineRunRules
