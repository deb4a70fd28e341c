#pragma once

#include "storage/operations/FileSystemNode.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>
#include <QThreadPool>

#include <optional>

class ZarnSearchController;

// The search view's page archive: each online page, once received, kept in
// the engine's page folder as "search_<n>" so that going back needs no new
// request. Only this view reads the files, and only during the search that
// wrote them, so they take a flat form of their own: a property-list archive
// of a thousand rows costs many times the parse of the page. A page in the
// keyed-archive form (the engine's own writer) still reads.
//
// The form: the magic "OVSPAGE1", the identifier the page was asked after
// (32-bit) and the row count (32-bit), then per row a flag byte (file, can
// back up), the check state (64-bit), the full and relative path, the size
// text and the version (each a 32-bit count of UTF-16 units, -1 for none,
// then the units), and the date and the byte size (a type byte, then a
// text or a 64-bit number). Little-endian throughout. The fields are those
// of the keyed-archive form: the live byte size, encrypted name, folder
// identifier and device name are not kept.
//
// The pages are put in that form and written on a thread of the archive's
// own, in the order given, and not flushed to the disk: a busy disk holds a
// write for milliseconds, and the pages are worth nothing once this process
// ends. A page read while its file is being written comes from the rows
// handed to the writer, put in the same form and read back.
class SearchPageArchive {
public:
    struct Page {
        // The identifier the page was asked after; none when the file could
        // not be read (it then shows no rows).
        std::optional<qint32> refId;
        QList<FileSystemNode> rows;
    };

    SearchPageArchive();
    // Waits for the pages still being written.
    ~SearchPageArchive();
    SearchPageArchive(const SearchPageArchive &) = delete;
    SearchPageArchive &operator=(const SearchPageArchive &) = delete;

    static QByteArray encode(qint32 refId, const QList<FileSystemNode> &rows);
    static Page decode(const QByteArray &data);

    // Page `index` of the engine's search: written whole and atomically,
    // readable by this user only (the rows name the account's files).
    void write(ZarnSearchController *engine, int index, qint32 refId, const QList<FileSystemNode> &rows);
    // Nothing when the page was never archived.
    std::optional<Page> read(const ZarnSearchController *engine, int index) const;
    // Until every page handed over is on disk (or msecs have passed; false
    // then): call it before the engine removes pages, so that no write
    // lands after the removal.
    bool waitForWrites(int msecs = -1);

private:
    struct Pending {
        quint64 write = 0;
        qint32 refId = 0;
        QList<FileSystemNode> rows;
    };
    QThreadPool mWriter;
    mutable QMutex mLock;
    // Pages handed over and not yet on disk, by path.
    QHash<QString, Pending> mPending;
    quint64 mWrites = 0;
};
