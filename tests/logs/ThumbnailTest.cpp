// Thumbnails of the images a backup finds: the source lists, the image-tool
// vectors and the thumbnails they make, the upload against the
// transfer-utility stand-in, the cleanup of older folders and the renames.

#include "logs/ThumbnailBackupManager.h"
#include "logs/ThumbnailController.h"
#include "logs/ThumbnailGenerator.h"
#include "logs/ThumbnailImageConverter.h"

#include "EventLoopWait.h"
#include "ImageFixtures.h"
#include "TestEnvironment.h"
#include "ZarnStandIn.h"

#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMutex>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/time.h>
#include <thread>

namespace {

// Records every vector; converts too when asked.
struct RecordingConverter : ThumbnailImageConverter {
    explicit RecordingConverter(bool real = false) : real(real) {}
    // The braces release the lock before the real conversion runs, so conversions on several
    // threads don't wait for each other. Without `real` the call reports success but writes no
    // file, so tests then check vectors, not thumbnails.
    bool convert(const QStringList &arguments) override
    {
        {
            QMutexLocker locker(&lock);
            vectors << arguments;
        }
        return real ? ThumbnailImageConverter::convert(arguments) : true;
    }
    // Returns a copy taken under the lock, so a caller can loop over it while another thread still
    // converts.
    QList<QStringList> recorded() const
    {
        QMutexLocker locker(&lock);
        return vectors;
    }
    const bool real;
    mutable QMutex lock;
    QList<QStringList> vectors;
};

struct Operations : ThumbnailControllerHandler {
    // Atomic because tests poll it while a backup started elsewhere may still be running.
    std::atomic<int> finished{0};
    void didThumbnailOperationFinished(ThumbnailController *) override { ++finished; }
};

struct BackupEvents : ThumbnailBackupHandler {
    int started = 0, finished = 0;
    void didThumbnailBackupStarted(ThumbnailBackupManager *) override { ++started; }
    void didThumbnailBackupFinished(ThumbnailBackupManager *) override { ++finished; }
};

QStringList listIn(const QString &file)
{
    QStringList paths;
    for (const QVariant &v : platform::PropertyList::readArray(file))
        paths << v.toString();
    return paths;
}

// The marker text makes a missing file differ from an empty one when a comparison fails.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<missing>");
}

// The content is a single byte, so a file made this way exists under an image name but can't be
// decoded as an image.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    platform::AtomicFile::write(path, "x");
}

// Sets access and modification time of the path itself; lutimes doesn't follow a symbolic link.
// Call it after the folder has been filled, since adding an entry sets a folder's modification
// time to now again.
void age(const QString &path, qint64 seconds)
{
    const qint64 then = QDateTime::currentSecsSinceEpoch() - seconds;
    const timeval times[2] = {{static_cast<time_t>(then), 0}, {static_cast<time_t>(then), 0}};
    ASSERT_EQ(lutimes(QFile::encodeName(path).constData(), times), 0);
}

class ThumbnailTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        thumbs = env.root() + "/Thumbnails";
        env.setKey("ThumbnailsFolderPath", thumbs);
        QDir().mkpath(thumbs);
        // Just the name is set here. A test that uses no controller has to create the folder
        // itself.
        D = thumbs + "/Thumbs_now";
        sync = env.root() + "/Sync";
        QDir().mkpath(sync);
        details = {{"ExePath", ZarnStandIn::executablePath()},
                   {"username", "Alice"},
                   {"password", "pw-secret"},
                   {"port", "--port=443"},
                   {"server", "srv.example"},
                   {"SyncFolderPath", sync},
                   {"destination", "Thumbs"},
                   {"isZarnUser", 1},
                   {"isDefaultKey", 1},
                   {"privateKeyPath", ""}};
    }

    // Call this before putting files into D: constructing a controller empties a D that already
    // exists. The delegate is a fixture member, so it outlives a controller held by the test body.
    std::unique_ptr<ThumbnailController> controller()
    {
        auto c = std::make_unique<ThumbnailController>(D, details, ImageUploadTiming{1});
        c->setDelegate(&operations);
        return c;
    }
    QString image(const QString &relative, int width, int height, const char *format)
    {
        const QString path = sync + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so doesn't compile
        // in a function that returns one.
        EXPECT_TRUE(ImageFixtures::writeImage(path, width, height, format)) << path.toStdString();
        return path;
    }
    // The thumbnail of a source image.
    QString thumb(const QString &source, const char *suffix) const { return D + source + suffix; }
    // Writes the list straight to disk, past the controller's checks, so it can name images that
    // don't exist. The number becomes part of the file name: 7 gives source_7.hcthmtxt.
    void writeList(int n, const QStringList &paths)
    {
        ASSERT_TRUE(platform::PropertyList::write(QString("%1/source_%2.hcthmtxt").arg(D).arg(n),
                                                  QVariant(QVariantList(paths.begin(), paths.end()))));
    }

    TestEnvironment env;
    // Built from env, so it must stay declared after it; members are constructed in declaration
    // order and destroyed in reverse.
    ZarnStandIn zarn{env};
    Operations operations;
    // A thumbnail mirrors the absolute path of its source below D: D, then the whole source path,
    // then a suffix such as _THINT.
    QString thumbs, D, sync;
    QVariantMap details;
};

} // namespace

TEST_F(ThumbnailTest, SourceListsHoldFourHundredFiftyPathsOfSupportedImagesUnderTheSyncFolder)
{
    auto c = controller();
    ThumbnailGenerator *g = c->generator();
    g->setConverter(std::make_shared<RecordingConverter>());
    // Four paths that must be dropped: an unsupported suffix, no suffix, a folder outside, and
    // Sync2, which begins with the same text as Sync and would pass a plain prefix comparison
    // without the slash.
    for (const QString &path : {sync + "/a.heic", sync + "/noextension", env.root() + "/Other/a.jpg",
                                env.root() + "/Sync2/a.jpg"})
        c->checkAndConstructSourceFiles(path);
    EXPECT_TRUE(g->pendingPaths().isEmpty());

    QStringList paths;
    // Alternating JPG and png also shows that an upper-case suffix is accepted.
    for (int i = 0; i < 450; ++i)
        paths << sync + QString("/p%1.%2").arg(i).arg(i % 2 ? "JPG" : "png");
    // Indexes 0 to 448 make 449 paths, one short of a full list, so nothing may be on disk yet.
    // The next path, index 449, fills the list and writes it.
    for (int i = 0; i < 449; ++i)
        c->checkAndConstructSourceFiles(paths.at(i));
    EXPECT_FALSE(QFile::exists(D + "/source_0.hcthmtxt"));
    c->checkAndConstructSourceFiles(paths.at(449));
    EXPECT_EQ(listIn(D + "/source_0.hcthmtxt"), paths);
    EXPECT_TRUE(g->pendingPaths().isEmpty());

    // Generation writes the rest as the next list before walking.
    c->checkAndConstructSourceFiles(sync + "/last.tiff");
    // With list 0 gone the new list still gets number 1, so the number doesn't come from the files
    // present. The list survives the run because last.tiff doesn't exist, and a missing image
    // keeps its list on disk.
    QFile::remove(D + "/source_0.hcthmtxt");
    g->generateThumbnailsSync();
    EXPECT_EQ(listIn(D + "/source_1.hcthmtxt"), QStringList{sync + "/last.tiff"});
    EXPECT_TRUE(g->pendingPaths().isEmpty());
}

TEST_F(ThumbnailTest, PathsHandedFromAnotherThreadDuringGenerationAreNeitherLostNorDoubled)
{
    auto c = controller();
    ThumbnailGenerator *g = c->generator();
    auto converter = std::make_shared<RecordingConverter>();
    g->setConverter(converter);
    g->setTiming(ImageUploadTiming{0});
    QStringList paths;
    // The files must exist, since a missing image would stop its list. 500 is more than the 450
    // that fill one list.
    for (int i = 0; i < 500; ++i) {
        paths << sync + QString("/e%1.jpg").arg(i);
        touch(paths.last());
    }
    std::atomic<bool> done{false};
    std::thread adder([&] {
        for (const QString &path : paths)
            c->checkAndConstructSourceFiles(path);
        done = true;
    });
    // Generation runs again and again while the other thread adds paths, so pending paths are
    // written out in the middle of the additions.
    while (!done)
        g->generateThumbnailsSync();
    adder.join();
    // Picks up paths that arrived after the last pass in the loop had already written out its
    // pending ones.
    g->generateThumbnailsSync();

    QStringList made;
    // An image gets exactly one vector ending in _THINT, while the smaller sizes may take two, so
    // this counts images. Vectors end with source, --out, target, which puts the source third from
    // the end.
    for (const QStringList &v : converter->recorded())
        if (v.last().endsWith("_THINT"))
            made << v.at(v.size() - 3);
    // Sorting drops the order, which threads make unpredictable, but keeps duplicates, so an image
    // handled twice still fails the comparison.
    made.sort();
    QStringList expected = paths;
    expected.sort();
    EXPECT_EQ(made, expected);
    EXPECT_TRUE(QDir(D).entryList({"*.hcthmtxt"}).isEmpty());
}

TEST_F(ThumbnailTest, EachImageSizeGivesItsToolVectors)
{
    auto c = controller();
    auto converter = std::make_shared<RecordingConverter>();
    c->generator()->setConverter(converter);
    const QString F = "format", J = "jpeg", O = "formatOptions", Z = "-Z", out = "--out";
    struct Case {
        const char *name;
        int width, height;
        QList<QStringList> expected; // S: the source, T: its thumbnail folder and name
    };
    // 500 x 500 fits 1280 x 960, so _THINT isn't scaled, and being square it needs no crop. 100 x
    // 80 also fits 135 x 135, so just the tiny one is cropped, to its shorter side 80, then scaled
    // in place. 4000 x 3000 shrinks by 0.32 to 1280 x 960, and both small ones are first cropped
    // to 3000.
    const QList<Case> cases = {
        {"square", 500, 500,
         {{"-s", F, J, O, "62", "S", out, "T_THINT"},
          {"-s", F, J, O, "62", Z, "135.000000x135.000000", "S", out, "T_THSML"},
          {"-s", F, J, O, "80", Z, "40.000000x40.000000", "S", out, "T_THTIN"}}},
        {"100 x 80 fits the small box", 100, 80,
         {{"-s", F, J, O, "62", "S", out, "T_THINT"},
          {"-s", F, J, O, "62", "S", out, "T_THSML"},
          {"-c", "80.000000", "80.000000", "S", out, "T_THTIN"},
          {"-s", F, J, O, "80", Z, "40.000000x40.000000", "T_THTIN", out, "T_THTIN"}}},
        {"4000 x 3000", 4000, 3000,
         {{"-s", F, J, O, "62", Z, "1280.000000x960.000000", "S", out, "T_THINT"},
          {"-c", "3000.000000", "3000.000000", "S", out, "T_THSML"},
          {"-s", F, J, O, "62", Z, "135.000000x135.000000", "T_THSML", out, "T_THSML"},
          {"-c", "3000.000000", "3000.000000", "S", out, "T_THTIN"},
          {"-s", F, J, O, "80", Z, "40.000000x40.000000", "T_THTIN", out, "T_THTIN"}}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Cleared without the lock, which is fine because the synchronous run of the previous case
        // has returned.
        converter->vectors.clear();
        // A real image is needed even though nothing is converted, because its dimensions decide
        // the vectors.
        const QString source = image(QString("v/%1x%2.jpg").arg(k.width).arg(k.height), k.width, k.height, "JPEG");
        writeList(0, {source});
        c->generator()->generateThumbnailsSync();
        QList<QStringList> named;
        for (QStringList v : converter->recorded()) {
            // Swaps the temporary paths for the short names used in the table: the source becomes
            // S, and D + source + "_THINT" becomes T_THINT.
            for (QString &a : v) {
                if (a == source)
                    a = "S";
                else if (a.startsWith(D + source))
                    a = "T" + a.mid((D + source).size());
            }
            named << v;
        }
        EXPECT_EQ(named, k.expected);
        EXPECT_FALSE(QFile::exists(D + "/source_0.hcthmtxt"));
    }
}

TEST_F(ThumbnailTest, RealThumbnailsFitTheirBoxesAndUnreadableFormatsGiveNone)
{
    auto c = controller();
    const QStringList sources = {image("pics/a.jpg", 1600, 1200, "JPEG"), image("pics/b.png", 300, 200, "PNG"),
                                 image("pics/deep/c.tif", 2000, 1000, "TIFF")};
    const QString psd = sync + "/pics/d.psd";
    // The suffix says image but the content is one byte, so no thumbnail can come from it. It
    // stands last in the list, after the readable images.
    touch(psd);
    writeList(0, sources + QStringList{psd});
    c->generator()->generateThumbnailsSync();
    const struct {
        const char *suffix;
        QSize box;
    } boxes[] = {{"_THINT", {1280, 960}}, {"_THSML", {135, 135}}, {"_THTIN", {40, 40}}};
    for (const QString &source : sources) {
        SCOPED_TRACE(source.toStdString());
        for (const auto &b : boxes) {
            // The reader recognises the format from the content, as the _TH suffixes name none;
            // the PNG and TIFF sources must therefore really have become JPEG.
            QImageReader reader(thumb(source, b.suffix));
            EXPECT_EQ(reader.format(), QByteArray("jpeg")) << b.suffix;
            const QSize size = reader.size();
            EXPECT_TRUE(size.isValid() && size.width() <= b.box.width() && size.height() <= b.box.height())
                << b.suffix << " " << size.width() << "x" << size.height();
        }
    }
    // The small ones of a wide image are cut square first.
    EXPECT_EQ(QImageReader(thumb(sources.at(0), "_THSML")).size(), QSize(135, 135));
    // 300 x 200 already fits 1280 x 960, so it keeps its size and isn't enlarged.
    EXPECT_EQ(QImageReader(thumb(sources.at(1), "_THINT")).size(), QSize(300, 200));
    for (const auto &b : boxes)
        EXPECT_FALSE(QFile::exists(thumb(psd, b.suffix)));
}

TEST_F(ThumbnailTest, AVanishedImageCutsItsListAndNothingIsUploaded)
{
    auto c = controller();
    const QString first = image("a.png", 50, 40, "PNG"), last = image("c.png", 50, 40, "PNG");
    // The missing image stands between two good ones: the one before it still gets its thumbnails,
    // the one after it isn't reached.
    writeList(0, {first, sync + "/gone.png", last});
    c->generateAndBackupThumbnails();
    c->generator()->waitForRun();
    // Delivers calls queued for this thread, so an upload wrongly requested by the run would show
    // up in the checks below.
    QCoreApplication::processEvents();
    EXPECT_TRUE(QFile::exists(D + "/source_0.hcthmtxt"));
    EXPECT_TRUE(QFile::exists(thumb(first, "_THINT")));
    EXPECT_FALSE(QFile::exists(thumb(last, "_THINT")));
    EXPECT_TRUE(zarn.received().isEmpty());
    EXPECT_EQ(operations.finished.load(), 0);
}

TEST_F(ThumbnailTest, UploadSendsThumbnailsBelowTheSyncFolderRetriesAndRemovesOnlyWhatItSent)
{
    auto c = controller();
    const QString x = D + sync + "/x";
    // Three thumbnails and two other files; error.rtf and the name ending in chk must stay out of
    // the upload list.
    for (const char *name : {"/a.jpg_THINT", "/a.jpg_THSML", "/b.png_THTIN", "/error.rtf", "/stalechk"})
        touch(x + name);
    touch(D + "/thumbnail_progress");
    writeList(7, {sync + "/later.jpg"});

    zarn.script({ZarnStandIn::Run::failing("ovzarn: connection refused\n")});
    c->startThumbnailBackup();
    // startThumbnailBackup returns after the last attempt, so the results can be read at once. A
    // refused connection is tried five times in all, yet the delegate hears of one finished
    // operation.
    EXPECT_EQ(zarn.received().size(), 5);
    EXPECT_FALSE(c->backupManager()->isBackupSuccess());
    // Paths are relative to the sync folder's mirror below D, one per line, with no newline at the
    // end.
    EXPECT_EQ(readText(D + "/source.txt"), "/x/a.jpg_THINT\n/x/a.jpg_THSML\n/x/b.png_THTIN");
    const QStringList arguments = zarn.received().at(0).effectiveArguments();
    EXPECT_TRUE(arguments.contains("--thumbnail"));
    EXPECT_TRUE(arguments.contains("--files-from=" + D + "/source.txt"));
    EXPECT_FALSE(zarn.received().at(0).arguments.join(' ').contains("pw-secret"));
    // A failed upload leaves the thumbnails in place, so the next backup can send them.
    EXPECT_TRUE(QFile::exists(x + "/a.jpg_THINT"));
    EXPECT_EQ(operations.finished.load(), 1);

    // A slow success, while another thumbnail arrives.
    zarn.clearReceived();
    ZarnStandIn::Run slow = ZarnStandIn::Run::printing({"a", "b", "c"});
    // The pauses stretch the run, leaving time to add a thumbnail while it is under way.
    slow.pauseMs = 150;
    zarn.script({slow});
    c->thumbnailBackup();
    // Unlike startThumbnailBackup, thumbnailBackup is waited for separately. The new file may come
    // only once the run has begun, when source.txt is already written.
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 1; }));
    touch(x + "/new.jpg_THINT");
    c->waitForUpload();
    EXPECT_TRUE(c->backupManager()->isBackupSuccess());
    EXPECT_EQ(operations.finished.load(), 2);
    for (const char *name : {"/a.jpg_THINT", "/a.jpg_THSML", "/b.png_THTIN"})
        EXPECT_FALSE(QFile::exists(x + name)) << name;
    // It wasn't in source.txt, so removal must go by that list and not by what the folder holds
    // afterwards.
    EXPECT_TRUE(QFile::exists(x + "/new.jpg_THINT"));
    EXPECT_TRUE(QFile::exists(D + "/source_7.hcthmtxt"));
    EXPECT_FALSE(QFile::exists(D + "/thumbnail_progress"));
}

TEST_F(ThumbnailTest, AFolderOfErrorFilesOnlyIsDeletedWithoutAnUpload)
{
    QDir().mkpath(D);
    touch(D + sync + "/x/error.rtf");
    touch(D + sync + "/x/achk");
    ThumbnailBackupManager manager;
    BackupEvents events;
    manager.setBackupDelegate(&events);
    manager.setSyncFolderPath(sync);
    manager.SetExecutorPath(ZarnStandIn::executablePath());
    manager.backupFolder(D, "/Thumbs");
    EXPECT_FALSE(QFile::exists(D));
    // Finished is reported without a started before it, so a handler can't count on the two coming
    // in pairs.
    EXPECT_EQ(events.started, 0);
    EXPECT_EQ(events.finished, 1);
    EXPECT_TRUE(zarn.received().isEmpty());
}

TEST_F(ThumbnailTest, OlderFinishedThumbnailFoldersAreRemovedOnlyInsideTheThumbnailsFolder)
{
    // Name, marker and age all qualify this folder for removal; what must protect it is that it
    // lies outside and is reached through a link.
    const QString outside = env.root() + "/Outside/Thumbs_target";
    touch(outside + "/thumbnail_success");
    struct Case {
        const char *name;
        qint64 ageSeconds;
        bool marker;
        bool removed;
    };
    // The age limit lies above 14000 and at most at 14400 seconds, four hours. The last two
    // folders are old enough and miss one condition each: the marker or the Thumbs_ name.
    const QList<Case> cases = {
        {"Thumbs_old", 14400, true, true},
        {"Thumbs_young", 14000, true, false},
        {"Thumbs_nomarker", 20000, false, false},
        {"Other_old", 20000, true, false},
    };
    for (const Case &k : cases) {
        // Filling comes before ageing, or the new entry would make the folder look young. The
        // folder without a marker gets another file so that it exists too.
        touch(thumbs + "/" + k.name + (k.marker ? "/thumbnail_success" : "/x"));
        age(thumbs + "/" + k.name, k.ageSeconds);
    }
    ASSERT_TRUE(QFile::link(outside, thumbs + "/Thumbs_link"));
    age(outside, 20000);
    auto c = controller();
    // Gives the backup something to send; a folder without thumbnails would be deleted with no
    // upload.
    touch(D + sync + "/a.jpg_THINT");
    c->startThumbnailBackup();
    for (const Case &k : cases)
        EXPECT_EQ(QFileInfo::exists(thumbs + "/" + k.name), !k.removed) << k.name;
    EXPECT_TRUE(QFileInfo(thumbs + "/Thumbs_link").isSymLink());
    EXPECT_TRUE(QFile::exists(outside + "/thumbnail_success"));
}

TEST_F(ThumbnailTest, AFolderOutsideTheThumbnailsFolderIsNeverDeletedOrReset)
{
    // A folder elsewhere, the thumbnails folder itself, and one nested two levels down: a folder
    // must sit directly inside the thumbnails folder to be emptied or deleted.
    for (const QString &folder : {env.root() + "/Elsewhere/Thumbs_x", thumbs, thumbs + "/a/Thumbs_deep"}) {
        SCOPED_TRACE(folder.toStdString());
        touch(folder + "/keep");
        ThumbnailController c(folder, details, ImageUploadTiming{1});
        c.initialiseWithsetDestinationFolder(folder);
        c.removeThumbnailFolder();
        EXPECT_TRUE(QFile::exists(folder + "/keep"));
    }
    // The counterpart: D is a direct child, so constructing the controller clears it and leaves an
    // empty folder.
    touch(D + "/old");
    auto c = controller();
    EXPECT_FALSE(QFile::exists(D + "/old"));
    EXPECT_TRUE(QFileInfo(D).isDir());
}

TEST_F(ThumbnailTest, RenamesMoveThumbnailsAndRewriteSourceLists)
{
    auto c = controller();
    touch(D + sync + "/old/a.jpg_THINT");
    EXPECT_TRUE(c->resolveForRenameFrom(sync + "/old", sync + "/new/inner"));
    EXPECT_TRUE(QFile::exists(D + sync + "/new/inner/a.jpg_THINT"));
    // The first rename already moved the old folder away, so there is nothing left to move and the
    // answer is false.
    EXPECT_FALSE(c->resolveForRenameFrom(sync + "/old", sync + "/other"));

    const QString kept = image("kept.png", 10, 10, "PNG");
    // Stands where old/p.png ends up after the rename, so the rewritten list names an existing
    // image.
    const QString moved = image("new/p.png", 10, 10, "PNG");
    struct Case {
        const char *name;
        QMap<QString, QString> renames;
        bool answer;
        QStringList list;
    };
    // The rename of /ol must not touch /old/p.png: the texts share a beginning, but the folder
    // name is a different one.
    const QList<Case> cases = {
        {"no renames", {}, false, {kept, sync + "/old/p.png"}},
        {"unresolved", {{sync + "/elsewhere", sync + "/new"}, {sync + "/ol", sync + "/new"}}, false,
         {kept, sync + "/old/p.png"}},
        {"resolved", {{sync + "/old", sync + "/new"}}, true, {kept, moved}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Written afresh for every case, so a rewritten list doesn't carry over into the next.
        writeList(0, {kept, sync + "/old/p.png"});
        EXPECT_EQ(c->generator()->regenarateThumbnailSetWith(k.renames), k.answer);
        EXPECT_EQ(listIn(D + "/source_0.hcthmtxt"), k.list);
    }
}

TEST_F(ThumbnailTest, TheEnginesHandOverRunsOneJobAfterTheOther)
{
    auto c = controller();
    ThumbnailHandOver *handOver = c.get();
    const QStringList first = {image("h/a.png", 60, 40, "PNG"), image("h/b.png", 60, 40, "PNG")};
    const QString later = image("h/c.png", 60, 40, "PNG");
    std::thread engine([&] {
        for (const QString &path : first)
            handOver->checkAndConstructSourceFiles(path);
        handOver->generateAndBackupThumbnails();
        handOver->checkAndConstructSourceFiles(later);
        handOver->generateAndBackupThumbnails();
    });
    // Joining waits just for the hand-over calls; the two jobs they asked for may still be running
    // and are awaited through the counter.
    engine.join();
    ASSERT_TRUE(waitForCondition([&] { return operations.finished.load() == 2; }));
    c->waitForUpload();
    // A lower bound, because the first upload may already take the later image's thumbnails along.
    EXPECT_GE(zarn.received().size(), 1);
    for (const QString &path : first + QStringList{later})
        EXPECT_FALSE(QFile::exists(thumb(path, "_THINT"))) << path.toStdString();
    EXPECT_TRUE(QDir(D).entryList({"*.hcthmtxt"}).isEmpty());
}

TEST_F(ThumbnailTest, AFailedStepLeavesTheImagesOtherThumbnailsMade)
{
    // The small crop fails; the tiny one and the intermediate one still come.
    struct FailingCrop : RecordingConverter {
        FailingCrop() : RecordingConverter(true) {}
        bool convert(const QStringList &arguments) override
        {
            // Fails just the crop for _THSML and writes no file, so the scaling step that normally
            // reads the crop finds none. Other vectors are recorded and really run.
            if (arguments.first() == "-c" && arguments.last().endsWith("_THSML"))
                return false;
            return RecordingConverter::convert(arguments);
        }
    };
    auto c = controller();
    auto converter = std::make_shared<FailingCrop>();
    c->generator()->setConverter(converter);
    const QString source = image("f/wide.png", 800, 400, "PNG");
    writeList(0, {source});
    c->generator()->generateThumbnailsSync();
    // 800 x 400 fits 1280 x 960 and stays as it is. The tiny one is cropped to 400 x 400, then
    // scaled to 40. The small one, uncropped, keeps its 2:1 shape: 135 wide and 67.5 high, cut to
    // 67.
    EXPECT_EQ(QImageReader(thumb(source, "_THINT")).size(), QSize(800, 400));
    EXPECT_EQ(QImageReader(thumb(source, "_THTIN")).size(), QSize(40, 40));
    // Scaled from the source instead of the missing crop.
    EXPECT_EQ(QImageReader(thumb(source, "_THSML")).size(), QSize(135, 67));
}
