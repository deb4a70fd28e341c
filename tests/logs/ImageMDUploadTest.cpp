// The capture metadata of images: what the EXIF block yields, the source
// file a batch turns into, when batches start, and their upload against the
// transfer-utility stand-in.

#include "logs/ImageMDUploadController.h"
#include "logs/ImageProperties.h"

#include "EventLoopWait.h"
#include "ImageFixtures.h"
#include "TestEnvironment.h"
#include "ZarnStandIn.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/User.h"
#include "platform/AtomicFile.h"
#include "session/SessionValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

using ImageFixtures::Exif;

// The marker text keeps a file that cannot be opened apart from an empty one.
QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<missing>");
}

// Counts finished runs, and leaves renames to a function the test may set. The counter is atomic,
// so it can be read in a wait whichever thread reports the finish. With no function set, a missing
// image is not repaired.
struct Delegate : ImageMDUploadHandler {
    std::atomic<int> finished{0};
    std::function<void(ImageMDUploadController *)> renames;
    void didMetaDataUpdateFinished(ImageMDUploadController *) override { ++finished; }
    void checkforRenameInfo(ImageMDUploadController *controller) override
    {
        if (renames)
            renames(controller);
    }
};

class ImageMDUploadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        User::sharedUser()->setUserName("Alice");
        sync = env.root() + "/Sync";
        QDir().mkpath(sync + "/x");
        QDir().mkpath(env.root() + "/Other");
        // The controller's settings as one map. The tests look for traces of them in the
        // arguments: the destination has to come last, the password must not appear.
        details = {{"ExePath", ZarnStandIn::executablePath()},
                   {"username", "Alice"},
                   {"password", "pw-secret"},
                   {"port", "--port=443"},
                   {"server", "srv.example"},
                   {"SyncFolderPath", sync},
                   {"destination", "Photos"},
                   {"isZarnUser", 1},
                   {"isDefaultKey", 1},
                   {"privateKeyPath", ""}};
    }
    // The shared user outlives the fixture, so the name is cleared for the tests that follow.
    void TearDown() override { User::sharedUser()->setUserName(QString()); }

    std::unique_ptr<ImageMDUploadController> controller()
    {
        auto c = std::make_unique<ImageMDUploadController>(details, ImageUploadTiming{2});
        c->setDelegate(&delegate);
        return c;
    }
    // Takes a path relative to the environment's root and returns the absolute one. It uses EXPECT
    // because the ASSERT macros cannot be used in a function that returns a value.
    QString image(const QString &relative, const Exif &exif)
    {
        const QString path = env.root() + "/" + relative;
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(ImageFixtures::writeJpegWithExif(path, exif)) << path.toStdString();
        return path;
    }
    QString userFolder() const { return SessionValues::applicationFile(ApplicationFile::RootUserFolder); }
    // Lists the folders that runs have left behind; after a successful run the list has to be
    // empty.
    QStringList workingFolders() const { return QDir(userFolder()).entryList({"ImageMD_*"}, QDir::Dirs); }

    TestEnvironment env;
    ZarnStandIn zarn{env};
    Delegate delegate;
    QString sync;
    QVariantMap details;
    // 33 degrees 51 minutes is 33.85 and 151 degrees 30 minutes is 151.5, the figures expected in
    // the source file.
    const Exif full{"2021:05:03 14:22:10", "Model", Exif::Angle{33, 51, 0, 'N'}, Exif::Angle{151, 30, 0, 'E'}};
};

} // namespace

TEST(ImagePropertiesTest, ReadsTimePlaceAndModelFromTheExifBlock)
{
    TestEnvironment env;
    // The expected strings tell apart two kinds of nothing: an empty string was written by the
    // reader, while "<untouched>" means that it left the output alone.
    struct Case {
        const char *name;
        std::optional<Exif> exif; // none: a JPEG without any block
        QString digitized, latitude, longitude, model;
    };
    // South and west turn the sign: 30 minutes west is -0.5. The tiny angle is 0.01 / 3600 degrees
    // and has to be spelled out in plain digits. A GPS group without values empties both outputs,
    // no group leaves them as they were. A date gets slashes for its colons, and without a blank
    // before a time it is dropped.
    const QList<Case> cases = {
        {"north east", Exif{"2021:05:03 14:22:10", "Cam", Exif::Angle{33, 51, 0, 'N'}, Exif::Angle{151, 30, 0, 'E'}},
         "2021/05/03 14:22:10", "33.85", "151.5", "Cam"},
        {"south west", Exif{"", "", Exif::Angle{10, 0, 0, 'S'}, Exif::Angle{0, 30, 0, 'W'}}, "", "-10", "-0.5", ""},
        {"south east", Exif{"", "", Exif::Angle{33, 51, 0, 'S'}, Exif::Angle{18, 0, 0, 'E'}}, "", "-33.85", "18", ""},
        {"a tiny angle never in exponent form", Exif{"", "", Exif::Angle{0, 0, 1, 'N'}, Exif::Angle{0, 0, 0, 'E'}}, "",
         "0.000002777777777777778", "0", ""},
        {"a GPS group without the values", Exif{"", "", std::nullopt, std::nullopt, true}, "", "", "", ""},
        {"control characters dropped", Exif{"2021:05:03\n 14:22:10", "Ca\r\nm\x01", std::nullopt, std::nullopt},
         "2021/05/03 14:22:10",
         "<untouched>", "<untouched>", "Cam"},
        {"a date without a blank", Exif{"2021:05:03", "", std::nullopt, std::nullopt}, "", "<untouched>",
         "<untouched>", ""},
        {"no block at all", std::nullopt, "", "<untouched>", "<untouched>", ""},
    };
    for (int i = 0; i < cases.size(); ++i) {
        const Case &c = cases.at(i);
        SCOPED_TRACE(c.name);
        const QString path = env.root() + QString("/img%1.jpg").arg(i);
        if (c.exif)
            ASSERT_TRUE(ImageFixtures::writeJpegWithExif(path, *c.exif));
        else
            ASSERT_TRUE(ImageFixtures::writeImage(path, 40, 30, "JPEG"));
        // Set anew for each case, so a value from the case before cannot pass for a result.
        QString latitude = "<untouched>", longitude = "<untouched>";
        ImageProperties::getGPSLocation(path, &latitude, &longitude);
        EXPECT_EQ(ImageProperties::getImageDigitizedTime(path), c.digitized);
        EXPECT_EQ(latitude, c.latitude);
        EXPECT_EQ(longitude, c.longitude);
        EXPECT_EQ(ImageProperties::getImageCapturedDeviceInfo(path), c.model);
    }
    EXPECT_FALSE(ImageProperties::getExifPropertiesFor(env.root() + "/none.jpg"));
}

TEST_F(ImageMDUploadTest, SourceFileCutsTheSyncFolderAndLeavesOutImagesWithoutMetadata)
{
    const QString inSync = image("Sync/x/y.jpg", full);
    // Outside the sync folder, so the source file has to name it by its full path. It has a model
    // but no time or place.
    const QString elsewhere = image("Other/a.jpg", Exif{"", "Phone", std::nullopt, std::nullopt});
    // Sync2 begins with the sync folder's name without lying in it. A bare prefix comparison would
    // cut this path to "2/b.jpg".
    const QString sibling = image("Sync2/b.jpg", Exif{"", "Phone", std::nullopt, std::nullopt});
    // A name holding a line break would split its lines.
    const QString broken = image("Sync/x/c\r.jpg", full);
    // Another control character in a name, this time no line break; the image is left out all the
    // same.
    const QString escaped = image("Sync/x/d\x1b.jpg", full);
    const QString bare = env.root() + "/Sync/bare.png";
    ASSERT_TRUE(ImageFixtures::writeImage(bare, 20, 20, "PNG"));
    auto c = controller();
    const QString folder = env.root() + "/work";
    QDir().mkpath(folder);
    // ImageList.txt in this folder is the input of the build and source.txt its output.
    c->setWorkingFolder(folder);
    platform::AtomicFile::write(folder + "/ImageList.txt",
                                QStringList{inSync, broken, escaped, bare, elsewhere, sibling}.join('\n').toUtf8());
    ASSERT_TRUE(c->generateSouceFile());
    // An image takes two lines, its name and then time|latitude,longitude|model. The separators
    // stay when values are missing, as in "|,|Phone". Three of the six images remain, in the order
    // of the list.
    EXPECT_EQ(readText(folder + "/source.txt"), QStringList({"--f=/x/y.jpg", "--a=2021/05/03 14:22:10|33.85,151.5|Model",
                                                            "--f=" + elsewhere, "--a=|,|Phone", "--f=" + sibling,
                                                            "--a=|,|Phone"})
                                                   .join('\n'));

    // A vanished image fails the build and writes nothing.
    QFile::remove(folder + "/source.txt");
    platform::AtomicFile::write(folder + "/ImageList.txt", QStringList{inSync, sync + "/gone.jpg"}.join('\n').toUtf8());
    EXPECT_FALSE(c->generateSouceFile());
    EXPECT_FALSE(QFile::exists(folder + "/source.txt"));
}

TEST_F(ImageMDUploadTest, TheTwentyFifthPathStartsOneRunWithAllOfThem)
{
    auto c = controller();
    QStringList paths;
    for (int i = 0; i < 25; ++i)
        paths << image(QString("Sync/x/p%1.jpg").arg(i), full);
    for (int i = 0; i < 24; ++i)
        c->addImage(paths.at(i));
    // Gives a run started too early the time to show up, which makes the empty list below mean
    // something.
    c->waitForRuns();
    EXPECT_TRUE(zarn.received().isEmpty());
    EXPECT_EQ(c->pendingPaths().size(), 24);

    // Brings the count from 24 to 25, the number that starts a run without a flush.
    c->addImage(paths.at(24));
    ASSERT_TRUE(waitForCondition([&] { return delegate.finished.load() == 1; }));
    EXPECT_TRUE(c->pendingPaths().isEmpty());
    ASSERT_EQ(zarn.received().size(), 1);
    const ZarnStandIn::Received run = zarn.received().at(0);
    const QStringList arguments = run.effectiveArguments();
    EXPECT_TRUE(arguments.contains("--attrib-ornt2"));
    EXPECT_FALSE(arguments.contains("--relative"));
    EXPECT_FALSE(arguments.contains("--add-progress"));
    EXPECT_FALSE(arguments.contains(sync + "/"));
    // The destination gets a trailing slash and stands last; the sync folder must not appear as a
    // source, as checked above.
    EXPECT_TRUE(arguments.last().endsWith("Photos/")) << arguments.last().toStdString();
    EXPECT_FALSE(run.arguments.join(' ').contains("pw-secret"));
    EXPECT_TRUE(c->lastUploadSucceeded());
    EXPECT_TRUE(workingFolders().isEmpty());
}

// One flush leads to five attempts but to a single finish notice. Afterwards both paths are
// pending again, in their old order.
TEST_F(ImageMDUploadTest, FiveFailedUploadsKeepTheBatchForTheNextRun)
{
    zarn.script({ZarnStandIn::Run::failing("ovzarn: connection refused\n")});
    auto c = controller();
    const QStringList batch = {image("Sync/x/a.jpg", full), image("Sync/x/b.jpg", full)};
    c->addImages(batch);
    c->startToUpdateImageInfo();
    ASSERT_TRUE(waitForCondition([&] { return delegate.finished.load() == 1; }));
    EXPECT_EQ(zarn.received().size(), 5);
    EXPECT_FALSE(c->lastUploadSucceeded());
    EXPECT_EQ(c->pendingPaths(), batch);
}

TEST_F(ImageMDUploadTest, AFlushDuringARunComesBackUntilTheRunHasEnded)
{
    // The pause keeps the first run going while the test adds another image and flushes. The
    // second entry serves the run that follows.
    ZarnStandIn::Run slow = ZarnStandIn::Run::printing({"a", "b", "c", "d"});
    slow.pauseMs = 150;
    zarn.script({slow, ZarnStandIn::Run::printing({})});
    auto c = controller();
    c->addImages({image("Sync/x/first.jpg", full)});
    c->startToUpdateImageInfo();
    // If the first run had already ended, the flush below would simply start the next one and the
    // test would prove nothing.
    ASSERT_TRUE(c->isIMDUpdationInProgress());
    const QString later = image("Sync/x/later.jpg", full);
    c->addImage(later);
    // Called without a path, addImage adds nothing and asks for the pending images to be uploaded.
    c->addImage();
    // The flush waits for the run instead of starting a second one beside it.
    EXPECT_EQ(c->pendingPaths(), QStringList{later});
    // No further call is made by the test, so the second run has to come from the flush that was
    // put off.
    ASSERT_TRUE(waitForCondition([&] { return zarn.received().size() == 2 && delegate.finished.load() == 2; }));
    EXPECT_TRUE(c->pendingPaths().isEmpty());
}

TEST_F(ImageMDUploadTest, AVanishedImageIsRepairedOnlyThroughTheDelegatesRenames)
{
    for (const bool reportRename : {true, false}) {
        SCOPED_TRACE(reportRename ? "rename reported" : "no rename");
        zarn.clearReceived();
        delegate.finished = 0;
        const QString oldFolder = sync + (reportRename ? "/old1" : "/old2");
        const QString newFolder = sync + (reportRename ? "/new1" : "/new2");
        // The root is cut off because image() puts it in front again. Both rounds use folder names
        // of their own, so the first one's renamed folder is not in the way.
        const QString path = image(QString(oldFolder).remove(env.root() + "/") + "/p.jpg", full);
        // From here on the path handed to the controller leads nowhere, while the image itself
        // lies in the new folder.
        ASSERT_TRUE(QDir().rename(oldFolder, newFolder));
        delegate.renames = [&](ImageMDUploadController *c) {
            if (reportRename)
                c->resolveForRenameFrom(oldFolder, newFolder);
        };
        auto c = controller();
        // The upload is checked right after this call. The finish notice may still be queued, so
        // events are processed before it is counted.
        c->updateImageMDInfo({path});
        EXPECT_EQ(zarn.received().size(), reportRename ? 1 : 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(delegate.finished.load(), reportRename ? 1 : 0);
    }
}
