#pragma once

#include <QString>

// What the program does when it refuses a shared file that someone outside
// its owner and the shared group could have changed, or cannot write one:
// one trace line, and one notice on the main thread that the application
// turns into a message for the user, for each file and reason (each file
// not written) once per run. What a writer tells the user itself is traced
// only, and so is another writer's trace this user may not add to (once
// per run, from the event loop: the trace writer that meets it holds
// locks).
namespace SharedFileRefusals {

// The in-process notice; its user information holds "Path", "Reason" and
// "NotWritten" (true when the file could not be written).
inline const QString kNotificationName = QStringLiteral("SharedFileNotTrusted");

// Makes the platform's refusals reach the trace and the notice. The logger
// does it when it is made.
void install();

} // namespace SharedFileRefusals
