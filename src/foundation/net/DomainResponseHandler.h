#pragma once

#include "foundation/net/RequestAttempt.h"

#include <QString>
#include <QVariantMap>

// The proxy trust gate. With a proxy configured, requests may go through it
// only after one test request through it has shown a chain that verifies
// with the service's pinned root. A passing proxy is remembered with its
// whole settings (address, port, mode and credentials), so any change of
// them is tested again. Class operations only; keeps no state in memory.
class DomainResponseHandler {
public:
    DomainResponseHandler() = delete;

    // true when a request may go ahead. Blocks for the test request when one
    // is due.
    static bool isValidResponse();
    // The same, for a caller whose window takes input while the test request
    // waits; WaitEnded when that wait was ended from outside (the window or
    // the application closed), which the caller answers with nothing;
    // TimedOut when the test request ran past its limit on its whole time
    // (the proxy stays untrusted, as when it is Refused).
    enum class Verdict { Trusted, Refused, TimedOut, WaitEnded };
    static Verdict proxyVerdict(RequestAttempt::Wait wait);

    // The property list at the standardised path of the key; empty when the
    // file is missing.
    static QVariantMap getProxySettings(const QString &key);
    // Writes the dictionary whole; mode 0600, as it holds the scrambled
    // proxy password.
    static bool writeProxySettingsIntoPlistFileWithDict(const QString &key, const QVariantMap &settings);
    // true when the remembered proxy has the same settings.
    static bool isProxyWhiteListed(const QVariantMap &settings);
    static bool isCertificateMatchingUsingURLSession(RequestAttempt::Wait wait = RequestAttempt::Wait::HoldsInput,
                                                     bool *waitEnded = nullptr, bool *timedOut = nullptr);
};
