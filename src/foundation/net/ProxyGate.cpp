/*
 * Waits for the proxy verdict and turns it into an Answer. ask() wraps check() with the busy flag
 * and remembers whether the check ran out of time, which closedText() reads afterwards to pick its
 * wording.
 */
#include "foundation/net/ProxyGate.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/net/DomainResponseHandler.h"
#include "foundation/net/RequestAttempt.h"
#include "foundation/net/URLRequest.h"

#include <QPointer>

ProxyGate::Answer ProxyGate::check(const QObject *owner, QObject *window, bool *timedOut)
{
    const QPointer<const QObject> alive(owner);
    DomainResponseHandler::Verdict verdict;
    {
        // The window is watched only inside this block, so closing it later ends no wait.
        const RequestAttempt::WaitsEndWith closing(window);
        verdict = DomainResponseHandler::proxyVerdict(RequestAttempt::Wait::TakesInput);
    }
    if (timedOut)
        *timedOut = verdict == DomainResponseHandler::Verdict::TimedOut;
    if (!alive || verdict == DomainResponseHandler::Verdict::WaitEnded)
        return Answer::Gone;
    return verdict == DomainResponseHandler::Verdict::Trusted ? Answer::Open : Answer::Closed;
}

ProxyGate::Answer ProxyGate::ask(const QObject *owner, QObject *window)
{
    if (mWaiting)
        return Answer::Busy;
    const QPointer<const QObject> alive(owner);
    mWaiting = true;
    // A local, because check() writes it even when the owner, and this gate with it, has gone.
    bool timedOut = false;
    const Answer answer = check(owner, window, &timedOut);
    // This gate went with its owner.
    if (!alive)
        return Answer::Gone;
    mWaiting = false;
    mTimedOut = timedOut;
    return answer;
}

QString ProxyGate::closedText(const QString &refused) const
{
    return mTimedOut ? timeLimitText() : refused;
}

QString ProxyGate::timeLimitText()
{
    // Dividing by 1000.0 keeps fractions: 2500 ms reads as 2.5 seconds.
    return HCLocalizedString(QStringLiteral("The proxy did not answer within %1 seconds. Check your proxy settings and "
                                            "try again."))
        .arg(URLRequest::configuredTotalTimeoutMs() / 1000.0);
}

QString ProxyGate::refusedText()
{
    return HCLocalizedString(QStringLiteral("Unable to connect to the server through the proxy. Check your proxy "
                                            "settings."));
}
