#include "backup/ArchiveCleanupListMerge.h"

#include "platform/FileTrust.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <functional>

#include <unistd.h>

namespace {

constexpr qint64 kChunk = 1 << 20;

bool failWith(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Reads a list through a checked descriptor, handing each chunk on.
bool readList(const QString &path, const std::function<bool(const QByteArray &)> &chunk, QString *error)
{
    QString reason;
    const int fd = platform::FileTrust::openProtectedFile(path, &reason);
    if (fd < 0)
        return failWith(error, QStringLiteral("%1: %2").arg(path, reason));
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failWith(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
    for (;;) {
        const QByteArray data = file.read(kChunk);
        if (data.isEmpty()) {
            if (file.error() != QFileDevice::NoError)
                return failWith(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
            return true;
        }
        if (!chunk(data))
            return false;
    }
}

bool commit(QSaveFile &out, QString *error)
{
    if (out.error() != QFileDevice::NoError || !out.commit())
        return failWith(error, QStringLiteral("%1: %2").arg(out.fileName(), out.errorString()));
    return true;
}

} // namespace

bool ArchiveCleanupListMerge::removeDuplicateRecords(const QString &first, const QString &second,
                                                     const QString &destination, QString *error)
{
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return failWith(error, QStringLiteral("%1: %2").arg(destination, out.errorString()));
    QSet<QByteArray> seen;
    QByteArray pending;
    auto writeLine = [&](const QByteArray &line) {
        if (seen.contains(line))
            return true;
        seen.insert(line);
        return out.write(line) == line.size() && out.write("\n", 1) == 1;
    };
    for (const QString &path : {first, second}) {
        pending.clear();
        const bool read = readList(path, [&](const QByteArray &data) {
            qsizetype from = 0;
            for (qsizetype end = data.indexOf('\n'); end >= 0; end = data.indexOf('\n', from)) {
                const QByteArray line = pending.isEmpty() ? data.mid(from, end - from)
                                                          : pending + data.mid(from, end - from);
                pending.clear();
                if (!writeLine(line))
                    return failWith(error, QStringLiteral("%1: %2").arg(destination, out.errorString()));
                from = end + 1;
            }
            pending += data.mid(from);
            return true;
        }, error);
        if (!read) {
            out.cancelWriting();
            return false;
        }
        if (!pending.isEmpty() && !writeLine(pending)) {
            out.cancelWriting();
            return failWith(error, QStringLiteral("%1: %2").arg(destination, out.errorString()));
        }
    }
    return commit(out, error);
}

bool ArchiveCleanupListMerge::copyList(const QString &source, const QString &destination, QString *error)
{
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return failWith(error, QStringLiteral("%1: %2").arg(destination, out.errorString()));
    const bool read = readList(source, [&](const QByteArray &data) {
        if (out.write(data) == data.size())
            return true;
        return failWith(error, QStringLiteral("%1: %2").arg(destination, out.errorString()));
    }, error);
    if (!read) {
        out.cancelWriting();
        return false;
    }
    return commit(out, error);
}

std::optional<qint64> ArchiveCleanupListMerge::calculateCountOfLinesInFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!QFileInfo::exists(path))
        return 0;
    if (!file.open(QIODevice::ReadOnly)) {
        failWith(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    qint64 lines = 0;
    char last = '\n';
    for (;;) {
        const QByteArray data = file.read(kChunk);
        if (data.isEmpty())
            break;
        lines += data.count('\n');
        last = data.back();
    }
    if (file.error() != QFileDevice::NoError) {
        failWith(error, QStringLiteral("%1: %2").arg(path, file.errorString()));
        return std::nullopt;
    }
    return last == '\n' ? lines : lines + 1;
}
