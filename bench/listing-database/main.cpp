// Backed-up file rows through the listing writer queue (enqueue, then the
// batch into a temporary) against one bulk insert of the same rows in a
// single transaction; both sides check every file as the queue does. The
// merge of the temporaries into the main file is printed, not compared.
// Passes alternate between the two sides and the best of each counts.
// Run by hand: bench_listing_database [rows] [passes]
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "platform/MountRoot.h"
#include "platform/PropertyList.h"
#include "storage/sqlcipher/LocalDatabaseSupport.h"
#include "storage/sqlcipher/OVDatabaseWrapper.h"
#include "storage/sqlcipher/OrvaneDBManager.h"
#include "storage/sqlcipher/SqlCipherDatabase.h"

#include "../BenchRoot.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Row {
    QString localPath;
    QString storedPath;
    QString date;
    qint64 size;
};

double ms(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

void removeTemporaries(const QString &folder)
{
    for (const QString &path : LocalDatabaseSupport::completeTemporaries(folder, false))
        QFile::remove(path);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    const int passes = qMax(3, argc > 2 ? std::atoi(argv[2]) : 3);
    BenchRoot root;
    OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("ann"));
    User::sharedUser()->setUserName(QStringLiteral("ann"));
    User::sharedUser()->setZarnUser(true);

    // The queue writes only files that exist: make them, 1000 per folder.
    std::printf("making %d files...\n", count);
    QStringList paths;
    paths.reserve(count);
    const QString data = root.path() + QStringLiteral("/data");
    for (int i = 0; i < count; ++i) {
        const QString folder = data + QStringLiteral("/d%1").arg(i / 1000);
        if (i % 1000 == 0)
            QDir().mkpath(folder);
        const QString path = folder + QStringLiteral("/file%1.txt").arg(i);
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT, 0600);
        if (fd >= 0)
            ::close(fd);
        paths << path;
    }

    OrvaneDBManager manager;
    manager.setUpdateInterval(1);
    manager.stopDBOperation();
    manager.waitForWorker(5000);
    // The pacing keeps a running system responsive; the benchmark measures
    // the work itself.
    manager.setBatchPacing(0, 0);
    const QString folder = manager.pathToUpdate();

    // The baseline's rows are prepared beforehand; only its file checks and
    // the inserts are timed.
    std::vector<Row> rows;
    rows.reserve(count);
    for (const QString &path : std::as_const(paths)) {
        const QFileInfo info(path);
        rows.push_back({path, manager.ldbWindowsPathWithStringForBackup(path, true),
                        LocalDatabaseSupport::defaultDateText(info.lastModified()), info.size()});
    }
    const QString insert = QStringLiteral("INSERT INTO FILE_TABLE (FILEPATH, FILE_LMD, FILE_SIZE, ENC_METHOD, ENC_PSWD, "
                                          "FILE_OR_FOLDER, BKSET_LMD, SYNC_DATE) VALUES(?,?,?,?,?,?,?,?)");
    const QString na = QStringLiteral("NA");
    const QString plainPath = root.path() + QStringLiteral("/plain.hc");

    qint64 bestQueue = -1;
    qint64 bestBulk = -1;
    qint64 bestEnqueue = 0;
    OrvaneDBManager::BatchClock bestSplit;
    QElapsedTimer timer;
    for (int pass = 1; pass <= passes; ++pass) {
        removeTemporaries(folder);
        OrvaneDBManager::BatchClock split;
        manager.setBatchClock(&split);
        timer.start();
        for (const QString &path : std::as_const(paths))
            manager.addBackedUpFile(path);
        const qint64 enqueue = timer.nsecsElapsed();
        manager.updaterTimer();
        const qint64 queue = timer.nsecsElapsed();
        manager.setBatchClock(nullptr);
        if (bestQueue < 0 || queue < bestQueue) {
            bestQueue = queue;
            bestEnqueue = enqueue;
            bestSplit = split;
        }

        QFile::remove(plainPath);
        timer.start();
        {
            SqlCipherDatabase plain(plainPath);
            plain.openWithOutKey();
            plain.executeUpdate(OVDatabaseWrapper::kCreateFileTable);
            plain.beginTransaction();
            for (const Row &row : rows) {
                struct stat info {};
                if (::stat(QFile::encodeName(row.localPath).constData(), &info) != 0 || S_ISDIR(info.st_mode))
                    continue;
                plain.executeUpdate(insert, {row.storedPath, row.date, row.size, na, na, false, na, na});
            }
            plain.commit();
        }
        const qint64 bulk = timer.nsecsElapsed();
        if (bestBulk < 0 || bulk < bestBulk)
            bestBulk = bulk;
        std::printf("pass %d: queue %.0f ms, bulk insert %.0f ms\n", pass, ms(queue), ms(bulk));
        std::fflush(stdout);
    }

    // The temporaries of the last queue pass go into the main file.
    timer.start();
    OVDatabaseWrapper merger;
    merger.cleanupDatabaseAtPathMainDBNameError(folder, QStringLiteral("ann"), nullptr);
    const qint64 merge = timer.nsecsElapsed();
    SqlCipherDatabase check(folder + QStringLiteral("ann.hc"));
    check.openWithOutKey();
    const qint64 merged = check.longForQuery(QStringLiteral("SELECT count(*) FROM FILE_TABLE"));
    check.close();

    std::printf("rows: %d, rows merged into the main file: %lld, passes: %d\n", count, static_cast<long long>(merged), passes);
    std::printf("queue, best pass: %.0f ms = enqueue %.0f + taking and sorting %.0f + file checks %.0f + temporaries %.0f"
                " + commits %.0f (+ the rest)\n",
                ms(bestQueue), ms(bestEnqueue), ms(bestSplit.takeNs), ms(bestSplit.fileChecksNs), ms(bestSplit.rowsNs),
                ms(bestSplit.commitsNs));
    std::printf("bulk insert with file checks, best pass: %.0f ms\n", ms(bestBulk));
    std::printf("merge of the last pass's temporaries (not compared): %.0f ms\n", ms(merge));
    std::printf("ratio: %.2f (queue %.0f ms, bulk insert %.0f ms)\n", bestBulk > 0 ? double(bestQueue) / double(bestBulk) : 0.0,
                ms(bestQueue), ms(bestBulk));
    return merged == count ? 0 : 1;
}
