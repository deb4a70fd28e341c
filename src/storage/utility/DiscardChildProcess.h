#pragma once

class QObject;
class QProcess;

// Drops a child process object that is no longer wanted: its signals stop
// reaching receiver, a child that runs or is still starting is killed and
// reaped (briefly waited for, so no zombie is left), and the object is
// deleted at the next turn of its thread's event loop. Null is ignored.
void discardChildProcess(QProcess *process, QObject *receiver);
