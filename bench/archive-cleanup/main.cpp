// A listing database of many rows under one set folder; the older-database
// scan writes its lists for it (timed, printed); daemon lists of the same
// size overlap them by half. The three merges and the two counts of the
// preparation are timed against SELECT COUNT(*) of those rows in the same
// file, in the same run; the ratio is printed. Passes alternate and the best
// of each side counts.
// Run by hand: bench_archive_cleanup [rows] [passes]
#include "backup/ArchiveCleanupLineSet.h"
#include "backup/ArchiveCleanupListMerge.h"
#include "backup/ArchiveCleanupPreparation.h"
#include "foundation/config/HCLocalizedString.h"
#include "platform/MountRoot.h"
#include "platform/PropertyList.h"
#include "storage/sqlcipher/OVDatabaseWrapper.h"
#include "storage/sqlcipher/SqlCipherDatabase.h"

#include "../BenchRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

QString localPath(const QString &folder, qint64 i)
{
    return QStringLiteral("%1/sub%2/file-%3.txt").arg(folder).arg(i % 100).arg(i);
}

void writeLines(const QString &path, qint64 from, qint64 to, const QString &folder)
{
    QSaveFile out(path);
    out.open(QIODevice::WriteOnly);
    QByteArray chunk;
    for (qint64 i = from; i < to; ++i) {
        chunk += localPath(folder, i).toUtf8() + '\n';
        if (chunk.size() > (1 << 20)) {
            out.write(chunk);
            chunk.clear();
        }
    }
    out.write(chunk);
    out.commit();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

double msOf(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const qint64 rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const int passes = argc > 2 ? std::atoi(argv[2]) : 3;
    BenchRoot root;
    const QString user = QStringLiteral("bench");
    const QString set = root.path() + QStringLiteral("/data/Set");
    const QString dbFolder = root.path() + QStringLiteral("/LDB/");
    const ArchiveCleanupPreparation::Lists lists = ArchiveCleanupPreparation::Lists::forUser(user);
    QDir().mkpath(QFileInfo(lists.cleanupList).absolutePath());

    // The listing database: every row under the set folder, none on disk.
    {
        OVDatabaseWrapper wrapper;
        wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(dbFolder, user, true, nullptr);
        wrapper.closeDatabase();
        SqlCipherDatabase db(dbFolder + user + QStringLiteral(".hc"));
        db.openWithOutKey();
        db.beginTransaction();
        const QString na = QStringLiteral("NA");
        const QString insert = QStringLiteral("INSERT INTO FILE_TABLE (FILEPATH, FILE_LMD, FILE_SIZE, ENC_METHOD, "
                                              "ENC_PSWD, FILE_OR_FOLDER, BKSET_LMD, SYNC_DATE) VALUES(?,?,?,?,?,?,?,?)");
        for (qint64 i = 0; i < rows; ++i) {
            QString stored = QStringLiteral("/Mac") + localPath(set, i);
            stored.replace(u'/', u'\\');
            db.executeUpdate(insert, {u'\\' + stored, QStringLiteral("d"), 1, na, na, false, na, na});
        }
        db.commit();
        db.close();
    }

    // The real scan writes the older database's lists.
    QElapsedTimer timer;
    timer.start();
    {
        OVDatabaseWrapper wrapper;
        wrapper.setMpcName(QStringLiteral("/Mac"));
        wrapper.setScanPaging(15000, 0);
        QString stored = QStringLiteral("/Mac") + set + u'/';
        stored.replace(u'/', u'\\');
        wrapper.SelectAllFilesUserWithPathLike(dbFolder, user, u'\\' + stored);
    }
    const double scanMs = msOf(timer);
    const QString older = root.path() + QStringLiteral("/older");
    QDir().mkpath(older);
    for (const QString &list : {lists.olderConsidered, lists.olderDeleted})
        QFile::copy(list, older + u'/' + QFileInfo(list).fileName());

    double bestLists = 1e300, bestCount = 1e300;
    qint64 total = 0, candidates = 0, counted = 0;
    for (int pass = 0; pass < passes; ++pass) {
        // The inputs of one preparation: the scan's lists and the daemon's,
        // overlapping by half.
        for (const QString &list : {lists.olderConsidered, lists.olderDeleted}) {
            QFile::remove(list);
            QFile::copy(older + u'/' + QFileInfo(list).fileName(), list);
            QFile::setPermissions(list, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
        writeLines(lists.daemonConsidered, rows / 2, rows + rows / 2, set);
        writeLines(lists.daemonDeleted, rows / 2, rows + rows / 2, set);
        QFile::remove(lists.cleanupList);

        timer.restart();
        ArchiveCleanupPreparation preparation(lists);
        QString failure;
        ArchiveCleanupLineSet considered;
        total = preparation.getConsideredFilesAndCompareDeletedFilesList(&considered, &failure);
        candidates = ArchiveCleanupListMerge::calculateCountOfLinesInFile(lists.cleanupList).value_or(-1);
        bestLists = std::min(bestLists, msOf(timer));

        timer.restart();
        SqlCipherDatabase db(dbFolder + user + QStringLiteral(".hc"));
        db.openWithOutKey();
        counted = db.longForQuery(QStringLiteral("SELECT COUNT(*) FROM FILE_TABLE"));
        db.close();
        bestCount = std::min(bestCount, msOf(timer));
    }
    std::printf("rows %lld: considered %lld, candidates %lld, database count %lld\n", static_cast<long long>(rows),
                static_cast<long long>(total), static_cast<long long>(candidates), static_cast<long long>(counted));
    std::printf("older-database scan: %.0f ms\n", scanMs);
    std::printf("merges and counts: %.1f ms, SELECT COUNT(*): %.1f ms, ratio %.2f\n", bestLists, bestCount,
                bestLists / bestCount);
    return 0;
}
