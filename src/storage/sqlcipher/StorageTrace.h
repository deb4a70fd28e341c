#pragma once

#include <QString>

#include <functional>

// The application-interface trace of the database code. Lines go to the
// process-wide progress logger; tests may watch them through a sink.
namespace StorageTrace {

void appInterface(const QString &text, bool flush);

// Replaces where lines go (an empty function restores the logger). Returns
// the previous sink.
using Sink = std::function<void(const QString &text, bool flush)>;
Sink setSink(Sink sink);

} // namespace StorageTrace
