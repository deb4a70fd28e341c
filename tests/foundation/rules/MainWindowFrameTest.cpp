// The main window's saved frame lives in the application's preferences file
// in the desktop's configuration folder: a Linux home gets no "Library".

#include "HomeUnderHomes.h"
#include "TestEnvironment.h"

#include "foundation/rules/MainWindowFrame.h"
#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A home under "/home" whose desktop keeps its configuration in the usual
// place, and the application named as it names itself at start.
class MainWindowFrameTest : public ::testing::Test {
protected:
    // Changes two process-wide settings, the configuration folder variable and the organization
    // name. Each old value is stored before it is replaced, so that TearDown can put it back for
    // the tests that follow.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        mOldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/.config")));
        mOldOrganization = QCoreApplication::organizationName();
        QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(tracePath()).absolutePath()));
    }
    void TearDown() override
    {
        QCoreApplication::setOrganizationName(mOldOrganization);
        // A null array means the variable was not set at all, which differs from set but empty, so
        // it is removed again instead of being restored as an empty value.
        if (mOldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", mOldConfig);
    }

    QString identifier() const { return MainWindowFrame::applicationIdentifier(); }
    // Spelled out by hand instead of being asked from MainWindowFrame, so that the tests compare
    // against an independent path.
    QString preferences() const { return home.path() + QStringLiteral("/.config/Orvane/Orvane.plist"); }
    QString earlier() const { return home.path() + QStringLiteral("/Library/Preferences/Orvane.plist"); }
    QString tracePath() const { return env.keys().value(QStringLiteral("AppInterfaceTraceFilePath")).toString(); }
    // A trace file that cannot be opened reads as an empty string, so counting in it gives 0.
    QString trace() const
    {
        QFile file(tracePath());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Every entry of the home named "Library", at any depth.
    QStringList libraries() const
    {
        QStringList found;
        // Hidden is needed because ".config" starts with a dot: without it, a "Library" made
        // inside the configuration folder would go unnoticed.
        QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            if (it.fileName() == QLatin1String("Library"))
                found << it.filePath();
        }
        return found;
    }

    // A failed ASSERT here returns from this helper alone; the calling test is marked as failed
    // but goes on.
    void plantEarlier(const QVariantMap &content)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(earlier()).absolutePath()));
        ASSERT_TRUE(platform::PropertyList::write(earlier(), content));
    }

    TestEnvironment env;
    HomeUnderHomes home;
    QByteArray mOldConfig;
    QString mOldOrganization;
};

} // namespace

TEST_F(MainWindowFrameTest, TheFrameIsSavedInTheConfigurationFolderAndNoLibraryAppears)
{
    // The later checks read preferences() directly, so a different path has to stop the test here.
    ASSERT_EQ(MainWindowFrame::preferencesPath(identifier()), preferences());
    // Nothing saved is an empty optional, not an empty rectangle.
    EXPECT_EQ(MainWindowFrame::savedFrame(), std::nullopt);
    ASSERT_TRUE(MainWindowFrame::saveFrame(QRectF(10, 20, 640, 480)));

    EXPECT_EQ(MainWindowFrame::savedFrame(), QRectF(10, 20, 640, 480));
    // The stored form is x, y, width and height as text separated by spaces.
    EXPECT_EQ(platform::PropertyList::readDictionary(preferences()).value(MainWindowFrame::entryKey()),
              QVariant(QStringLiteral("10 20 640 480")));
    EXPECT_EQ(libraries(), QStringList());
}

// An earlier version's file is read once and moved whole; the folders made
// for it go when nothing else is in them.
TEST_F(MainWindowFrameTest, AnEarlierFileInLibraryIsMovedOnceWithItsOtherEntries)
{
    // byASave chooses whether saveFrame or savedFrame is the first call to meet the earlier file;
    // either one must trigger the move.
    const struct {
        const char *name;
        bool mailBesideIt;
        bool byASave;
    } cases[] = {{"read", false, false}, {"saved over", false, true}, {"a Library with mail", true, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the preferences left by the case before. With that file in place, the earlier one
        // would not be read.
        QDir(home.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(home.path()));
        if (c.mailBesideIt) {
            ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/Library/Mail")));
        }
        // The second entry has nothing to do with the frame and must survive the move unchanged.
        plantEarlier({{MainWindowFrame::entryKey(), QStringLiteral("1 2 300 400")}, {"NSNavLastRootDirectory", "~/x"}});

        if (c.byASave) {
            // The new frame replaces "1 2 300 400", yet the other entry must still be carried over
            // from the earlier file.
            ASSERT_TRUE(MainWindowFrame::saveFrame(QRectF(5, 6, 700, 500)));
        } else {
            EXPECT_EQ(MainWindowFrame::savedFrame(), QRectF(1, 2, 300, 400));
        }
        const QString frame = c.byASave ? QStringLiteral("5 6 700 500") : QStringLiteral("1 2 300 400");
        // Compares the whole dictionary, so a lost or an extra entry fails as well as a wrong
        // frame.
        EXPECT_EQ(platform::PropertyList::readDictionary(preferences()),
                  (QVariantMap{{MainWindowFrame::entryKey(), frame}, {"NSNavLastRootDirectory", "~/x"}}));
        EXPECT_FALSE(QFileInfo::exists(earlier()));
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(earlier()).absolutePath()));
        // Clearing up stops at the first folder that still holds something: Preferences goes in
        // all three cases, but Library stays where Mail is in it.
        EXPECT_EQ(libraries(), c.mailBesideIt ? QStringList{home.path() + QStringLiteral("/Library")} : QStringList());

        // Once moved, a file an earlier version leaves there again is not read.
        plantEarlier({{MainWindowFrame::entryKey(), QStringLiteral("9 9 900 900")}});
        // The preferences file now exists and wins over the planted "9 9 900 900", which is
        // neither read nor removed.
        EXPECT_EQ(MainWindowFrame::savedFrame(), c.byASave ? QRectF(5, 6, 700, 500) : QRectF(1, 2, 300, 400));
        EXPECT_TRUE(QFileInfo::exists(earlier()));
    }
}

// What is not this user's own regular file is neither followed nor waited
// on: it stays as it is, traced once, and the frame is saved anew.
TEST_F(MainWindowFrameTest, ALinkOrFifoInPlaceOfTheEarlierFileIsTracedNotFollowed)
{
    // Holds a usable frame, so following the link would give 1 2 300 400 instead of nothing.
    const QString target = home.path() + QStringLiteral("/elsewhere.plist");
    ASSERT_TRUE(platform::PropertyList::write(target, QVariantMap{{MainWindowFrame::entryKey(), "1 2 300 400"}}));
    const QByteArray targetBytes = [&] {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const struct {
        const char *name;
        bool fifo;
    } cases[] = {{"a link", false}, {"a FIFO", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Without preferences the next read has to look at the earlier place again, and without a
        // trace file the count below starts from zero.
        QFile::remove(preferences());
        QFile::remove(tracePath());
        ASSERT_TRUE(QDir().mkpath(QFileInfo(earlier()).absolutePath()));
        // Removes the link itself, not its target. A leftover entry would make mkfifo or link
        // fail.
        QFile::remove(earlier());
        if (c.fifo) {
            // Nothing ever writes to this FIFO, so an ordinary blocking open for reading would
            // hang the test.
            ASSERT_EQ(::mkfifo(QFile::encodeName(earlier()).constData(), 0600), 0);
        } else {
            ASSERT_TRUE(QFile::link(target, earlier()));
        }

        EXPECT_EQ(MainWindowFrame::savedFrame(), std::nullopt);
        EXPECT_EQ(MainWindowFrame::savedFrame(), std::nullopt);
        ASSERT_TRUE(MainWindowFrame::saveFrame(QRectF(10, 20, 640, 480)));
        // Just the new frame is there: nothing came from the target.
        EXPECT_EQ(platform::PropertyList::readDictionary(preferences()),
                  (QVariantMap{{MainWindowFrame::entryKey(), "10 20 640 480"}}));

        struct stat info {};
        // lstat describes the entry itself, where stat would follow the link and report the
        // target.
        ASSERT_EQ(::lstat(QFile::encodeName(earlier()).constData(), &info), 0);
        EXPECT_EQ(S_ISFIFO(info.st_mode), c.fifo);
        EXPECT_EQ(S_ISLNK(info.st_mode), !c.fifo);
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), targetBytes);
        // Two reads and one save met the same obstacle, but it is traced a single time.
        EXPECT_EQ(trace().count(QStringLiteral("not taken over")), 1) << trace().toStdString();
        EXPECT_TRUE(trace().contains(earlier())) << trace().toStdString();
    }
}
