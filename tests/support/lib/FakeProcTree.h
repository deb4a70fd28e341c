#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/types.h>

// A folder laid out like /proc with the processes a test adds; the process
// table reads it for as long as the object lives.
class FakeProcTree {
public:
    FakeProcTree();
    ~FakeProcTree();

    FakeProcTree(const FakeProcTree &) = delete;
    FakeProcTree &operator=(const FakeProcTree &) = delete;

    // An empty executable path leaves out the exe link, as for a kernel
    // thread or another user's process.
    void addProcess(pid_t pid, const QString &shortName, uid_t effectiveUid, const QString &executable = QString());
    QString root() const { return mDir.path(); }

private:
    QTemporaryDir mDir;
};
