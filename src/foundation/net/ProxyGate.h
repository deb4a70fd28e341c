#pragma once

#include <QString>

class QObject;

// The proxy check before a request that a window asked for, waited for on
// the main thread. The window takes input meanwhile; while one check waits,
// the gate answers Busy to a second ask, so its owner starts no second
// request of the kind it guards. The check's whole-time limit holds, and
// the window's close (or the application's) ends the wait at once.
//
// The gate is a member of its owner: when the owner goes while the check
// waits, the answer is Gone and the gate is not touched again.
class ProxyGate {
public:
    enum class Answer {
        Open,   // the request may go ahead
        Closed, // the proxy is not trusted, or its check ran out of time
        Busy,   // a check of this gate is waiting; nothing was asked
        Gone,   // the owner went, or the wait was ended: answer nothing
    };

    Answer ask(const QObject *owner, QObject *window);
    bool isWaiting() const { return mWaiting; }
    // What the user is told after Closed: the time-limit text when the check
    // ran out of time, else the caller's own word for a refused proxy.
    QString closedText(const QString &refused = refusedText()) const;

    // The same check for a caller that keeps its own busy state; Busy is
    // never answered. timedOut is set after Closed.
    static Answer check(const QObject *owner, QObject *window, bool *timedOut = nullptr);
    static QString timeLimitText();
    static QString refusedText();

private:
    bool mWaiting = false;
    bool mTimedOut = false;
};
