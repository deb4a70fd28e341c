#pragma once

#include <QString>

#include <optional>

// The rules both engines' runs share: when an engine that lost its
// connection is started again, and which one outcome a run ends with.
namespace EngineRunRules {

// Seconds until an engine is started again on the same list after its
// connection failed, given its restarts so far and the other engine's;
// none when the run ends instead. Nine restarts come after the long wait,
// the last two after the short one only while the other engine is retrying
// too.
std::optional<double> retryDelay(int restartsBefore, int otherEngineRestarts);

struct RunState {
    bool restore = false;
    int restarts1 = 0;
    int restarts2 = 0;
    bool cancelled = false;
    bool overQuota = false;
    bool maintenance = false;
    int failures = 0;
};

struct Outcome {
    enum Kind { Success, Failure, OverQuota, Cancel } kind = Success;
    // The message's key (localized by the caller); empty for none.
    QString message;
};

// A restore fails for the connection only once both engines used up their
// restarts, a backup once either did. restoreFailure: the text a restore
// with failed files ends with.
Outcome outcomeOf(const RunState &state, const QString &restoreFailure);

QString connectionFailureText();

// The trace line of an engine's end: what decides what happens next.
struct FinishState {
    bool cancelled, maintenance, backupRunning, restore, retry1, retry2;
    int listsWritten, lastListTaken;
    bool enumerationDone;
};
QString finishTrace(const FinishState &state);

} // namespace EngineRunRules
