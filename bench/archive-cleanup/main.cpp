// A listing database of many rows under one set folder; the older-database
// scan writes its lists for it (timed, printed); daemon lists of the same
// size overlap them by half. The preparation of the lists (their two merges
// and counts, the file shown written and locked) is timed against the I/O
// floor of the same work: reading the same lists once and writing two files
// of the merged lists' sizes, in the same run. Passes alternate; each pass's
// ratio and the best of each side are printed.
// Run by hand: bench_archive_cleanup [rows] [passes]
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
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr qint64 kChunk = 1 << 20;

QString localPath(const QString &folder, qint64 i)
{
    return QStringLiteral("%1/sub%2/file-%3.txt").arg(folder).arg(i % 100).arg(i);
}

void ownerOnly(const QString &path)
{
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void writeLines(const QString &path, qint64 from, qint64 to, const QString &folder)
{
    QSaveFile out(path);
    out.open(QIODevice::WriteOnly);
    QByteArray chunk;
    for (qint64 i = from; i < to; ++i) {
        chunk += localPath(folder, i).toUtf8() + '\n';
        if (chunk.size() > kChunk) {
            out.write(chunk);
            chunk.clear();
        }
    }
    out.write(chunk);
    out.commit();
    ownerOnly(path);
}

double msOf(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The floor: every list read once through one buffer, the bytes read going
// to two files of the given sizes, each written whole and atomically like
// the preparation's.
void ioFloor(const QList<QStringList> &inputs, const QStringList &outputs, const std::vector<qint64> &sizes)
{
    std::vector<char> buffer(kChunk);
    for (qsizetype i = 0; i < inputs.size(); ++i) {
        QSaveFile out(outputs.at(i));
        out.open(QIODevice::WriteOnly);
        qint64 left = sizes[size_t(i)];
        for (const QString &path : inputs.at(i)) {
            QFile in(path);
            in.open(QIODevice::ReadOnly);
            for (qint64 read; (read = in.read(buffer.data(), kChunk)) > 0;) {
                const qint64 part = std::min(read, left);
                out.write(buffer.data(), part);
                left -= part;
            }
        }
        out.commit();
    }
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
    const QString ready = root.path() + QStringLiteral("/ready");
    const QString floor = root.path() + QStringLiteral("/floor");
    for (const QString &folder : {older, ready, floor})
        QDir().mkpath(folder);
    const QStringList olderLists{lists.olderConsidered, lists.olderDeleted};
    auto in = [](const QString &folder, const QString &list) { return folder + u'/' + QFileInfo(list).fileName(); };
    for (const QString &list : olderLists)
        QFile::copy(list, in(older, list));

    const QList<QStringList> merged{{lists.olderConsidered, lists.daemonConsidered},
                                    {lists.olderDeleted, lists.daemonDeleted}};
    const QStringList floorOutputs{floor + QStringLiteral("/total"), floor + QStringLiteral("/cleanup")};
    std::vector<qint64> mergedSizes;
    double bestPreparation = 1e300, bestFloor = 1e300;
    std::vector<double> ratios;
    ArchiveCleanupPreparation::Outcome outcome;
    for (int pass = 0; pass < passes; ++pass) {
        // The inputs of one preparation: the scan's lists and the daemon's,
        // overlapping by half. The older lists wait beside, and the search
        // moves them in (a rename) as the scan would have written them.
        for (const QString &list : olderLists) {
            QFile::remove(list);
            QFile::copy(in(older, list), list);
            ownerOnly(list);
        }
        writeLines(lists.daemonConsidered, rows / 2, rows + rows / 2, set);
        writeLines(lists.daemonDeleted, rows / 2, rows + rows / 2, set);
        QFile::remove(lists.cleanupList);
        if (mergedSizes.empty()) {
            for (const QStringList &two : merged) {
                const QString out = floor + QStringLiteral("/sized");
                ArchiveCleanupListMerge::removeDuplicateRecords(two.at(0), two.at(1), out);
                mergedSizes.push_back(QFileInfo(out).size());
            }
        }

        timer.restart();
        ioFloor(merged, floorOutputs, mergedSizes);
        const double floorMs = msOf(timer);

        for (const QString &list : olderLists) {
            QFile::remove(in(ready, list));
            QFile::rename(list, in(ready, list));
        }
        const std::atomic<bool> cancel{false};
        const ArchiveCleanupPreparation::OlderSearch search = [&](const QString &) {
            for (const QString &list : olderLists)
                QFile::rename(in(ready, list), list);
        };
        timer.restart();
        ArchiveCleanupPreparation preparation(lists);
        outcome = preparation.prepare({set + u'/'}, QStringLiteral("/Mac"), search, cancel);
        const double preparationMs = msOf(timer);

        bestFloor = std::min(bestFloor, floorMs);
        bestPreparation = std::min(bestPreparation, preparationMs);
        ratios.push_back(preparationMs / floorMs);
        std::printf("pass %d: preparation %.1f ms, I/O floor %.1f ms, ratio %.2f\n", pass + 1, preparationMs, floorMs,
                    preparationMs / floorMs);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("rows %lld: prepared %d, considered %lld, candidates %lld; merged files %lld and %lld bytes\n",
                static_cast<long long>(rows), int(outcome.prepared), static_cast<long long>(outcome.total),
                static_cast<long long>(outcome.candidates), static_cast<long long>(mergedSizes.at(0)),
                static_cast<long long>(mergedSizes.at(1)));
    std::printf("older-database scan: %.0f ms\n", scanMs);
    std::printf("preparation (best) %.1f ms, I/O floor (best) %.1f ms, ratio of bests %.2f, median ratio %.2f\n",
                bestPreparation, bestFloor, bestPreparation / bestFloor, ratios[ratios.size() / 2]);
    return outcome.prepared ? 0 : 1;
}
