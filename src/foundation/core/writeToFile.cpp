#include "foundation/core/writeToFile.h"

#include "platform/SharedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <cstdio>

namespace {

// Two threads that both find the file missing would otherwise both create
// it, and the second rename would drop the first one's line.
QMutex &appendLock()
{
    static QMutex lock;
    return lock;
}

} // namespace

void writeToFile(const QString &path, const QString &text)
{
    if (path.isEmpty() || text.isEmpty())
        return;
    const QByteArray bytes = text.toUtf8();
    QMutexLocker locker(&appendLock());
    // Logging never makes folders: a missing one means nothing is written.
    platform::SharedFiles::append(path, bytes);
}

int flushFileData(const QString &path)
{
    if (path.isEmpty())
        return 0;
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "a");
    if (!file)
        return 0;
    std::fwrite("", 1, 0, file);
    return std::fclose(file);
}

int readFile(const QString &path)
{
    if (path.isEmpty())
        return 0;
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "r");
    if (!file)
        return 0;
    const int first = std::fgetc(file);
    std::fclose(file);
    return first;
}
