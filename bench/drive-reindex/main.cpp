// The main thread's longest stretch without serving its event loop while a
// re-index rebuilds a drive's database from a listing of 100,000 files
// (100 folders of 1,000), read from the utility's output file as in a real
// run. The utility is played by a small script that copies the listing
// into that file at once, the hardest case for the reader. Three runs; the
// shortest longest gap is reported, with the whole time.

#include "../BenchRoot.h"
#include "../MainThreadGaps.h"

#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "storage/operations/DatabaseInitializerController.h"
#include "storage/operations/DatabaseInitializerControllerDelegateProtocol.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"
#include "storage/utility/OrvaneProcessLib.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kFolders = 100;
constexpr int kFilesEach = 1000;

// Copies $BENCH_LISTING into the "--o=" file, whether the options come as
// arguments or in an argument file, and exits 0.
const char kUtility[] = R"(#!/bin/sh
out=""
for a in "$@"; do
  case "$a" in
    --o=*) out="${a#--o=}" ;;
    --utf8-cmd=*)
      while IFS= read -r line; do
        case "$line" in --o=*) out="${line#--o=}" ;; esac
      done < "${a#--utf8-cmd=}" ;;
  esac
done
cat "$BENCH_LISTING" > "$out"
)";

QString writeListing(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    for (int f = 0; f < kFolders; ++f)
        for (int i = 0; i < kFilesEach; ++i)
            file.write(QStringLiteral("<item fname=\"/Users/bench/Folder%1/report-%2.txt\" mpc=\"Mac\" file_ver=\"1\" "
                                      "size=\"100\" mod_time=\"2024/05/01 10:20:30\" folder_id=\"F1\" "
                                      "enc_name=\"enc-%2\"/>\n")
                           .arg(f)
                           .arg(i)
                           .toUtf8());
    return path;
}

QString writeUtility(const QString &path)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(kUtility);
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

class Owner : public DatabaseInitializerControllerDelegateProtocol {
public:
    std::function<void()> done;
    QString outcome;
    void databaseInitialisationDidStart(DatabaseInitializerController *) override {}
    void databaseInitialisationDidFinish(DatabaseInitializerController *) override
    {
        outcome = QStringLiteral("finished");
        done();
    }
    void databaseInitialisationDidFailWitherror(const QString &error) override
    {
        outcome = QStringLiteral("failed: ") + error;
        done();
    }
};

int rowsIn(const QString &master)
{
    LocalOVDatabaseWrapper wrapper;
    const QFileInfo info(master);
    if (!wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(info.path(), info.completeBaseName(), 1, nullptr))
        return -1;
    wrapper.openDatabaseAtPathMainDBNameError(info.path(), info.fileName(), nullptr);
    const int rows = wrapper.intForQuery(QStringLiteral("SELECT count(*) FROM hcfile"), {});
    wrapper.closeDatabase();
    return rows;
}

} // namespace

int main(int argc, char **argv)
{
    BenchRoot root;
    QCoreApplication app(argc, argv);
    User::sharedUser()->setZarnUser(true);
    User::sharedUser()->setUserName(QStringLiteral("bench"));
    OVSupportFileManager::ovFileManager()->setUserName(QStringLiteral("bench"));
    const QString drive = platform::MountRoot::volumePath(QStringLiteral("Drive"));
    bool changed = false;
    OVSupportFileManager::ovFileManager()->setLocalRestoreDestinationDriveIsChanged(drive, &changed);
    const QString destination = drive + QStringLiteral("/OrvaneLocal/bench");
    QDir().mkpath(destination);
    qputenv("BENCH_LISTING", QFile::encodeName(writeListing(root.path() + QStringLiteral("/listing.txt"))));
    const QString utility = writeUtility(root.path() + QStringLiteral("/utility"));

    qint64 bestGap = -1;
    qint64 bestTotal = -1;
    for (int run = 0; run < 3; ++run) {
        Owner owner;
        DatabaseInitializerController controller;
        controller.setDelegate(&owner);
        controller.setDestinationDrive(destination);
        controller.setMpcName(QStringLiteral("Mac"));
        controller.setMExecutorPath(utility);
        // Read as often as a real run reads; the pauses after the end shortened.
        controller.engine()->setIntervalsMs(1000, 20);
        const GapsAndTime gaps = measureMainThreadGaps([&](std::function<void()> done) {
            owner.done = done;
            controller.startIndexing();
        });
        if (owner.outcome != QLatin1String("finished"))
            std::fprintf(stderr, "run %d: %s\n", run, qPrintable(owner.outcome));
        const int rows = rowsIn(controller.masterPath());
        if (rows != kFolders * kFilesEach)
            std::fprintf(stderr, "run %d: the rebuilt database holds %d files\n", run, rows);
        bestGap = bestGap < 0 ? gaps.longest : std::min(bestGap, gaps.longest);
        bestTotal = bestTotal < 0 ? gaps.total : std::min(bestTotal, gaps.total);
    }
    std::printf("drive re-index, %d files:\n", kFolders * kFilesEach);
    std::printf("  longest main-thread gap: %8.1f ms\n", bestGap / 1e6);
    std::printf("  whole time:              %8.1f ms\n", bestTotal / 1e6);
    return 0;
}
