#pragma once

#include <QFile>
#include <QString>

#include <sys/stat.h>

// What a test reads back from a file it did not write itself.
namespace FileInspection {

// The permission bits of a path; -1 when it does not exist.
inline int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The UTF-8 text of a file, "<missing>" when it cannot be read.
inline QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<missing>");
}

// The bytes of a file, "<unreadable>" when it cannot be read.
inline QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// The status of the entry itself, a link not followed; zeros when missing.
inline struct stat entryOf(const QString &path)
{
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

} // namespace FileInspection
