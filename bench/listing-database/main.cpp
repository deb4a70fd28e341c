// Backed-up file rows through the listing writer queue and the merge into
// the main file, against a plain bulk insert of the same rows in one
// transaction. Run by hand: bench_listing_database [rows]
#include "TestEnvironment.h"

#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "storage/sqlcipher/LocalDatabaseSupport.h"
#include "storage/sqlcipher/OVDatabaseWrapper.h"
#include "storage/sqlcipher/OrvaneDBManager.h"
#include "storage/sqlcipher/SqlCipherDatabase.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000000;
    TestEnvironment env;
    OVSupportFileManager::ovFileManager()->setOrvaneUserName(QStringLiteral("ann"));
    User::sharedUser()->setUserName(QStringLiteral("ann"));
    User::sharedUser()->setZarnUser(true);

    // The queue writes only files that exist: make them, 1000 per folder.
    std::printf("making %d files...\n", count);
    QStringList paths;
    paths.reserve(count);
    const QString data = env.root() + QStringLiteral("/data");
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

    QElapsedTimer timer;
    timer.start();
    for (const QString &path : std::as_const(paths))
        manager.addBackedUpFile(path);
    manager.updaterTimer();
    const qint64 queueMs = timer.elapsed();
    OVDatabaseWrapper merger;
    merger.cleanupDatabaseAtPathMainDBNameError(folder, QStringLiteral("ann"), nullptr);
    const qint64 queueAndMergeMs = timer.elapsed();
    SqlCipherDatabase check(folder + QStringLiteral("ann.hc"));
    check.openWithOutKey();
    const qint64 merged = check.longForQuery(QStringLiteral("SELECT count(*) FROM FILE_TABLE"));
    check.close();

    // The same rows, prepared beforehand, in one plain transaction.
    struct Row {
        QString path;
        QString date;
        qint64 size;
    };
    std::vector<Row> rows;
    rows.reserve(count);
    for (const QString &path : std::as_const(paths)) {
        const QFileInfo info(path);
        rows.push_back({manager.ldbWindowsPathWithStringForBackup(path, true),
                        LocalDatabaseSupport::defaultDateText(info.lastModified()), info.size()});
    }
    const QString plainPath = env.root() + QStringLiteral("/plain.hc");
    timer.restart();
    SqlCipherDatabase plain(plainPath);
    plain.openWithOutKey();
    plain.executeUpdate(OVDatabaseWrapper::kCreateFileTable);
    plain.beginTransaction();
    const QString insert = QStringLiteral("INSERT INTO FILE_TABLE (FILEPATH, FILE_LMD, FILE_SIZE, ENC_METHOD, ENC_PSWD, "
                                          "FILE_OR_FOLDER, BKSET_LMD, SYNC_DATE) VALUES(?,?,?,?,?,?,?,?)");
    const QString na = QStringLiteral("NA");
    for (const Row &row : rows)
        plain.executeUpdate(insert, {row.path, row.date, row.size, na, na, false, na, na});
    plain.commit();
    plain.close();
    const qint64 plainMs = timer.elapsed();

    std::printf("rows merged into the main file: %lld\n", static_cast<long long>(merged));
    std::printf("writer queue (enqueue + batch): %lld ms\n", static_cast<long long>(queueMs));
    std::printf("writer queue + merge:           %lld ms\n", static_cast<long long>(queueAndMergeMs));
    std::printf("plain bulk insert:              %lld ms\n", static_cast<long long>(plainMs));
    std::printf("ratio (queue + merge / plain):  %.2f\n", plainMs > 0 ? double(queueAndMergeMs) / double(plainMs) : 0.0);
    return merged == count ? 0 : 1;
}
