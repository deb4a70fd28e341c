#pragma once

#include "foundation/net/ConnectionError.h"
#include "foundation/net/RequestAttempt.h"
#include "foundation/net/URLRequest.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// The blocking request of the service's REST calls (two-step, single
// sign-on, social sign-in, trusted device): the program's user agent, the
// request once and its copy twice more until a try answers 200, the reply
// traced only scrambled and without credential fields. The caller asks the
// proxy trust gate first and guards itself after the call: the wait runs an
// event loop.
class DirectRequest {
public:
    struct Result {
        bool gotResponse = false;
        std::optional<ConnectionError> error;
        QByteArray body;
        // The body as a JSON object; nothing when it is empty or not an object.
        std::optional<QJsonObject> json() const;
        // No reply, or a refused one with nothing to read. A refusal with a
        // body (403, 400, 401) is the service's answer: its body decides.
        bool failedWithoutBody() const { return error && body.isEmpty(); }
    };

    // A form request to the application host of the REST calls.
    static URLRequest formRequest(const QString &path, const QByteArray &body);
    static URLRequest jsonRequest(const QString &path, const QByteArray &body);
    static Result send(const URLRequest &request, bool withRetry = true,
                       RequestAttempt::Wait wait = RequestAttempt::Wait::HoldsInput);

    // The reply text for a trace: credential fields removed, then scrambled.
    static QString traceText(const QByteArray &reply);
};
