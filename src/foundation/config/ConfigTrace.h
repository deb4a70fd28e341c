#pragma once

#include <QString>

#include <functional>

// Trace lines of the configuration code, which sits below the trace writer:
// they go to the sink that a higher layer installs (the application's
// interface trace), else to standard error.
namespace ConfigTrace {

void line(const QString &text);

using Sink = std::function<void(const QString &text)>;
// Replaces where lines go (an empty function restores standard error).
// Returns the previous sink.
Sink setSink(Sink sink);

} // namespace ConfigTrace
