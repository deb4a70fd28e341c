#pragma once

#include "EventLoopWait.h"
#include "shell/OVMainController.h"

#include <QString>

#include <functional>
#include <optional>

// The main controller's string encodings answer through a utility job, after
// the call has returned: these wait for the answer.

// The encoded text of a storage account, or the null text when the encoding
// failed.
inline QString encodeAndWait(OVMainController &controller, const QString &text)
{
    std::optional<QString> answer;
    controller.executeEncodeCmd(text, {{QStringLiteral("IsZarn"), true}},
                                [&answer](const ZarnStringEncodeJob::Result &result) { answer = result.encoded; });
    const bool answered = waitForCondition([&answer] { return answer.has_value(); });
    return answered ? *answer : QStringLiteral("<no answer>");
}

// Starts a step that takes a completion and waits for it; false when it
// never completed.
inline bool completes(const std::function<void(std::function<void()>)> &start)
{
    bool done = false;
    start([&done] { done = true; });
    return waitForCondition([&done] { return done; });
}
