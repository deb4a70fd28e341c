#pragma once

#include <QList>
#include <QString>

// Operations added to the workspace: scripts and processes by name.
namespace WorkspaceExtensions {

// There is no AppleScript here: writes a trace line and returns the
// description of why nothing ran.
QString executeAppleScriptFromFile(const QString &path);
// The ids of this user's processes whose short or executable name is the name.
QList<qint64> getAllProcessIDsWithName(const QString &name);
// Asks each of them to end (SIGTERM); a failure for one id does not stop
// the others.
void killAllProcessesWithName(const QString &name);

} // namespace WorkspaceExtensions
