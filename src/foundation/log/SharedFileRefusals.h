#pragma once

#include <QString>

// What the program does when it refuses a shared file that someone outside
// its owner and the shared group could have changed, cannot write one, or
// replaces what a member put in a file's place (a link, a FIFO): one trace
// line, and one notice on the main thread that the application turns into a
// message for the user, for each file and reason (each file not written,
// each file replaced) once per run. What a writer tells the user itself is
// traced only, and so is another writer's trace this user may not add to
// or empty past its size limit (once per run, from the event loop: the
// trace writer that meets it holds locks).
namespace SharedFileRefusals {

// The in-process notice; its user information holds "Path", "Reason",
// "NotWritten" (true when the file could not be written), "Found" (what
// stood in the file's place when it was not a regular file: "a link") and
// "Replaced" (true when a write has replaced that by a regular file).
inline const QString kNotificationName = QStringLiteral("SharedFileNotTrusted");

// Makes the platform's refusals reach the trace and the notice. The logger
// does it when it is made.
void install();

// For a writer that tells the user itself that a file cannot be read or
// saved: true the first time in this run for that file, false once the user
// has heard of it (from a notice or another writer). The writer traces its
// failure either way.
bool firstTelling(const QString &path);

} // namespace SharedFileRefusals
