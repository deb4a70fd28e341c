/*
 * Builds process records from the numbered folders of a /proc-like tree. read() collects the ids
 * and calls record() for each, which combines the status, comm and exe entries. A process may end
 * between these steps, so a record that lacks its user id or short name counts as gone and is
 * skipped. The root is a shared setting behind a mutex and is looked up again for each record.
 */
#include "platform/ProcessTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>

namespace platform {

namespace {

QMutex rootLock;
QString procRoot;

QByteArray readSmallFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Files in /proc report a size of zero, so reading goes by a fixed limit and not by the size.
    return file.read(64 * 1024);
}

// The second number of the "Uid:" line: real, effective, saved, filesystem.
std::optional<uid_t> effectiveUid(const QByteArray &status)
{
    for (const QByteArray &line : status.split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        // A line "Uid: 1000 0 0 0", its tabs turned into spaces, gives 0 as field 1, so the
        // effective id is 0 and not 1000.
        const QList<QByteArray> fields = line.mid(4).simplified().split(' ');
        bool ok = false;
        const uint uid = fields.size() >= 2 ? fields.at(1).toUInt(&ok) : 0;
        if (ok)
            return uid_t(uid);
    }
    return std::nullopt;
}

} // namespace

QString ProcessTable::root()
{
    QMutexLocker locker(&rootLock);
    return procRoot.isEmpty() ? QStringLiteral("/proc") : procRoot;
}

void ProcessTable::setRoot(const QString &newRoot)
{
    QMutexLocker locker(&rootLock);
    procRoot = newRoot;
}

std::optional<ProcessTable::Record> ProcessTable::record(pid_t pid)
{
    if (pid <= 0)
        return std::nullopt;
    const QString folder = root() + QLatin1Char('/') + QString::number(pid);
    const QByteArray status = readSmallFile(folder + QStringLiteral("/status"));
    QByteArray comm = readSmallFile(folder + QStringLiteral("/comm"));
    const std::optional<uid_t> uid = effectiveUid(status);
    if (!uid || comm.isEmpty())
        return std::nullopt;
    if (comm.endsWith('\n'))
        comm.chop(1);
    Record result;
    result.pid = pid;
    result.shortName = QString::fromUtf8(comm);
    result.effectiveUid = *uid;
    result.executablePath = QFileInfo(folder + QStringLiteral("/exe")).symLinkTarget();
    return result;
}

std::optional<QList<ProcessTable::Record>> ProcessTable::read()
{
    QDir folder(root());
    if (!folder.exists())
        return std::nullopt;
    QList<pid_t> ids;
    for (const QString &name : folder.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int pid = name.toInt(&ok);
        if (ok && pid > 0)
            ids.append(pid);
    }
    // entryList() sorts by text, which puts 10 before 9.
    std::sort(ids.begin(), ids.end());
    QList<Record> records;
    for (pid_t pid : ids) {
        if (std::optional<Record> entry = record(pid))
            records.append(*entry);
    }
    return records;
}

} // namespace platform
