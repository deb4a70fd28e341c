#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Zip archives whose entries are deflated and protected with the
// traditional PKWARE encryption, readable by the usual zip tools. The
// library's own traditional cipher is not usable on 64-bit builds, so the
// cipher is done here and the library only lays out the archive.
class EncryptedZip {
public:
    struct Entry {
        QString name;
        QByteArray content;
    };
    // A whole archive of these entries, in order; empty on failure.
    static QByteArray archive(const QList<Entry> &entries, const QByteArray &password, const QDateTime &modified);
    static QByteArray singleEntryArchive(const QString &entryName, const QByteArray &content,
                                         const QByteArray &password, const QDateTime &modified);
    // Every entry name of the archive at path; nothing when it is not a zip.
    static std::optional<QStringList> entryNames(const QString &archivePath);
    // One entry's content, in memory. Nothing when it is missing, not
    // encrypted, larger than maxSize, or when the password or the checksum
    // does not match.
    static std::optional<QByteArray> readEntry(const QString &archivePath, const QString &entryName,
                                               const QByteArray &password, qint64 maxSize);
};

