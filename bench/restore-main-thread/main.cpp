// The main thread's longest stretch without serving its event loop while
// the restore side handles two large answers, against the same work done
// on the main thread as a whole:
// - a drive search of 100,000 hits shown by the search view (its pages are
//   made on the query's thread), against the whole answer converted and
//   ordered on the main thread;
// - the attribute walk of 100,000 restored folders (on a worker), against
//   the same walk on the main thread.
// MainThreadGaps measures the gaps. Three interleaved runs; the best (the
// shortest longest gap) of each side is reported, with the total times.

#include "../BenchRoot.h"
#include "../BestOfRuns.h"
#include "../MainThreadGaps.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "restore/RemoteViewController.h"
#include "restore/SearchRows.h"
#include "restore/SearchViewController.h"
#include "restore/TimeMachineAttributeWalk.h"
#include "storage/operations/ZarnSearchController.h"
#include "storage/operations/ZarnSearchControllerDelegateProtocol.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// The product, 100,000, is the number of hits viewSearch() expects. The labels main() prints carry
// that number as plain text, so they have to change along with these constants.
constexpr int kFolders = 100;
constexpr int kFilesEach = 1000;

// Fills the drive's local restore database. The drive is made the current destination before the
// database folder's path is asked for; keep that order, since the lookup names only the kind of
// folder and no drive.
void buildDrive(const QString &drive)
{
    QDir().mkpath(drive);
    bool changed = false;
    OVSupportFileManager::ovFileManager()->setLocalRestoreDestinationDriveIsChanged(drive, &changed);
    OVSupportFileManager::ovFileManager()->setDestinationDriveIsChanged(drive, &changed);
    const QString folder = OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LDBLocalRestoreFolder);
    QDir().mkpath(folder);
    LocalOVDatabaseWrapper wrapper;
    wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(folder, QStringLiteral("bench"), 1, nullptr);
    wrapper.initializeReIndex();
    // Counts down from 99 to 0, so the folders are not entered in ascending order. Their names
    // lack the word "report", which leaves the files as the hits the searches count on.
    for (int f = kFolders - 1; f >= 0; --f) {
        const QString parent = QStringLiteral("/Mac/Folder%1").arg(f);
        wrapper.addFolderToDatabase({{QStringLiteral("FilePath"), parent},
                                     {QStringLiteral("FileModificationTime"), QStringLiteral("05/01/2024 10:00:00")},
                                     {QStringLiteral("FileSize"), QStringLiteral("1024")}});
        QVariantList files;
        // The same 1,000 names come back in every folder, so a name alone does not identify a hit:
        // report-5.txt exists 100 times, told apart by the parent passed with the batch.
        for (int i = 0; i < kFilesEach; ++i)
            files << QVariantMap{{QStringLiteral("FilePath"), QStringLiteral("report-%1.txt").arg(i)},
                                 {QStringLiteral("FileModificationTime"), QStringLiteral("05/01/2024 10:20:30")},
                                 {QStringLiteral("FileSize"), QStringLiteral("100")},
                                 {QStringLiteral("VersionNumber"), 1},
                                 {QStringLiteral("folderID"), QStringLiteral("F1")},
                                 {QStringLiteral("mpcName"), QStringLiteral("Mac")},
                                 {QStringLiteral("encFilename"), QStringLiteral("enc-%1").arg(i)}};
        wrapper.addFilesToDatabaseWithParent(files, parent);
    }
    // Closes the bracket opened by initializeReIndex(): all rows go in between the two calls, and
    // the database is closed before the first search is started.
    wrapper.concludeReIndex();
    wrapper.closeDatabase();
}

// The whole answer on the main thread: converted and ordered there.
class WholeAnswer : public ZarnSearchControllerDelegateProtocol {
public:
    // Has to be set before the search starts, because calling an empty std::function throws.
    // Success, failure and cancelling all call it, so the measurement gets its end signal
    // whichever way the search ends.
    std::function<void()> done;
    qsizetype rows = 0;
    void searchDidStart(ZarnSearchController *) override {}
    void searchDidReceiveDataWithObject(const QVariantList &batch, ZarnSearchController *) override
    {
        SearchRows::Inputs in;
        in.driveMode = true;
        QList<FileSystemNode> shown;
        for (const QVariant &row : batch)
            if (!SearchRows::isSkipped(row.toMap(), false))
                shown.append(SearchRows::convert(row.toMap(), in));
        // Sorts the rows of this batch by parent folder, inside the callback, so that skipping,
        // converting and ordering all count towards the measured gap.
        FileSystemNode::sortNodes(shown, &FileSystemNode::compareParentFolderPath);
        rows += shown.size();
    }
    void searchDidFinishSuccessfully(ZarnSearchController *) override { done(); }
    void searchDidFailWithError(const QString &error, ZarnSearchController *) override
    {
        std::fprintf(stderr, "search failed: %s\n", qPrintable(error));
        done();
    }
    void searchDidCancel(ZarnSearchController *) override { done(); }
};

GapsAndTime wholeSearch()
{
    // Declared before the engine, so it is destroyed after it and the engine's delegate pointer
    // stays valid for the engine's whole life.
    WholeAnswer answer;
    ZarnSearchController engine;
    engine.setDelegate(&answer);
    return measureMainThreadGaps([&](std::function<void()> done) {
        answer.done = done;
        engine.setLocalSearchKey(QStringLiteral("report"));
        engine.setPathRoot(QString());
        engine.startLocalSearch();
    });
}

GapsAndTime viewSearch(RemoteViewController &remote)
{
    SearchViewController view;
    view.initializers();
    view.setRemoteView(&remote);
    view.setIsLocalSearch(true);
    GapsAndTime gaps = measureMainThreadGaps([&](std::function<void()> done) {
        // Connected before the search starts, so that its end cannot be missed. The view lives for
        // this run only, and the connection goes with it.
        QObject::connect(&view, &SearchViewController::searchEnded, &view, [done] { done(); });
        view.searchforPathWithRoot(QStringLiteral("report"), QString());
    });
    // Checked after the measurement, so the check adds nothing to the gaps. A wrong count is
    // reported on stderr, and the run's figures are still returned.
    if (view.mSearchResult().size() != qsizetype(kFolders) * kFilesEach)
        std::fprintf(stderr, "the view shows %lld rows\n", static_cast<long long>(view.mSearchResult().size()));
    return gaps;
}

// mkpath() makes missing parents too, so the 100,000 innermost folders come with 10,000 and 100
// above them. For a = 3, b = 7 and c = 2 the path ends in Drive/a3/b7/c2.
void buildFolders(const QString &destination)
{
    // 100 x 100 x 10 folders below the restored item.
    for (int a = 0; a < 100; ++a)
        for (int b = 0; b < 100; ++b)
            for (int c = 0; c < 10; ++c)
                QDir().mkpath(QStringLiteral("%1/Drive/a%2/b%3/c%4").arg(destination).arg(a).arg(b).arg(c));
}

GapsAndTime walkOnMainThread(const QString &destination)
{
    // The walk returns only when it is finished, and nothing serves the event loop in between, so
    // the whole walk shows up as one gap.
    return measureMainThreadGaps([&](std::function<void()> done) {
        TimeMachineAttributeWalk::walk(destination + QStringLiteral("/Drive"), destination);
        done();
    });
}

GapsAndTime walkOnWorker(RemoteViewController &remote)
{
    return measureMainThreadGaps([&](std::function<void()> done) {
        // The controller is shared by all three runs. A lasting connection would call the done of
        // earlier, finished measurements again at the end of each later walk.
        QObject::connect(&remote, &RemoteViewController::attributeWalkEnded, &remote, [done] { done(); },
                         Qt::SingleShotConnection);
        remote.searchXattributesIn({QStringLiteral("Drive")});
    });
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before the QApplication, which picks its platform plugin while it is
    // constructed. The offscreen plugin needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Being declared first, it is destroyed last, after the application object and the controller.
    BenchRoot root;
    QApplication app(argc, argv);
    User::sharedUser()->setZarnUser(true);
    User::sharedUser()->setUserName(QStringLiteral("bench"));
    const QString drive = platform::MountRoot::volumePath(QStringLiteral("Drive"));
    buildDrive(drive);
    RemoteViewController remote;
    // The entry carries the same volume name that gave the path of the drive built above.
    remote.selectLocalRestoreDevicePopup()->addItem(QStringLiteral("Drive"));

    BestOfRuns searchGap, searchTotal;
    for (int run = 0; run < 3; ++run) {
        const GapsAndTime whole = wholeSearch();
        const GapsAndTime paged = viewSearch(remote);
        // The baseline goes first and the measured side second, the same order as the two labels
        // given to reportGaps(); swapping one without the other would mislabel the figures.
        keepBestGaps(searchGap, searchTotal, whole, paged);
    }
    reportGaps("drive search, 100,000 hits:", "on the main thread", "off it", searchGap, searchTotal);

    const QString destination = root.path() + QStringLiteral("/restored");
    buildFolders(destination);
    // Both settings come before the first walkOnWorker(), which passes nothing but the item's
    // name. The other side gets the destination as an argument.
    remote.setRestoreDestination(destination);
    remote.setMIsLocalDiskRestore(true);
    BestOfRuns walkGap, walkTotal;
    for (int run = 0; run < 3; ++run) {
        const GapsAndTime main = walkOnMainThread(destination);
        const GapsAndTime worker = walkOnWorker(remote);
        keepBestGaps(walkGap, walkTotal, main, worker);
    }
    reportGaps("attribute walk, 100,000 folders:", "on the main thread", "off it", walkGap, walkTotal);
    return 0;
}
