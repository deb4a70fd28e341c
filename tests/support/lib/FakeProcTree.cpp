/*
 * Writes process entries as plain files into a temporary folder, which is the process table's root
 * from construction to destruction. That root is shared by the whole process, so keep only one
 * object alive at a time: destroying one resets the root for everybody.
 */
#include "FakeProcTree.h"

#include "platform/ProcessTable.h"

#include <QDir>
#include <QFile>

FakeProcTree::FakeProcTree()
{
    platform::ProcessTable::setRoot(mDir.path());
}

FakeProcTree::~FakeProcTree()
{
    platform::ProcessTable::setRoot(QString());
}

void FakeProcTree::addProcess(pid_t pid, const QString &shortName, uid_t effectiveUid, const QString &executable)
{
    const QString folder = mDir.path() + QLatin1Char('/') + QString::number(pid);
    QDir().mkpath(folder);
    QFile comm(folder + QStringLiteral("/comm"));
    // The cut applies here only; the Name line in status keeps the whole name.
    if (comm.open(QIODevice::WriteOnly))
        comm.write(shortName.left(platform::ProcessTable::kShortNameLength).toUtf8() + '\n');
    QFile status(folder + QStringLiteral("/status"));
    if (status.open(QIODevice::WriteOnly)) {
        // Real, effective, saved and file-system ids: only the second counts.
        status.write(QStringLiteral("Name:\t%1\nUid:\t4242\t%2\t%2\t%2\n").arg(shortName).arg(effectiveUid).toUtf8());
    }
    if (!executable.isEmpty())
        QFile::link(executable, folder + QStringLiteral("/exe"));
}
