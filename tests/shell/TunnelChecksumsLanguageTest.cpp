// The tunnel launch of legacy accounts, the checksums of the key files and
// the relaunch in another interface language.

#include "EventLoopWait.h"
#include "TestAccount.h"
#include "TestCertificates.h"
#include "TestEnvironment.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/system/HCUtilityCrypto.h"
#include "platform/AtomicFile.h"
#include "shell/OVMainController.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

QString file(int number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

// A file that cannot be opened reads as empty, so a check that something is present fails plainly.
// A check that something is absent needs a positive one beside it.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// On Unix, Qt reports the owner's rights a second time as the current user's when the two are the
// same, so an exact comparison needs both the Owner and the User flags.
const QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;

// The real main controller with its relaunch and quit recorded.
struct RelaunchRecorder {
    OVMainController controller;
    int relaunches = 0;
    int terminations = 0;
    bool relaunchWorks = true;
    // The hooks stand in for the real relaunch and quit, so the test process survives a language
    // change. They hold this pointer, so the recorder must stay at its address as long as the
    // controller may call them.
    RelaunchRecorder()
    {
        controller.neighbours.relaunch = [this] {
            ++relaunches;
            return relaunchWorks;
        };
        controller.neighbours.quit = [this] { ++terminations; };
        // Matches the "tester" key in the notices below; the notice keyed by "someone" is
        // therefore meant for somebody else.
        controller.setLoggedInprofileName(QStringLiteral("tester"));
    }
};

} // namespace

TEST(Checksums, KeyFileAndUserNameDigestsAreWrittenForTheSignInToTrust)
{
    TestEnvironment env;
    setUpTestAccount();
    const QString keyBase = file(ApplicationFile::EncKeyPath);
    QDir().mkpath(QFileInfo(keyBase).absolutePath());
    // The two digests land in different folders, one beside the key file and one in the root user
    // folder, so both folders are made first.
    QDir().mkpath(file(ApplicationFile::RootUserFolder));
    const QByteArray key("encoded key bytes\n");
    ASSERT_TRUE(platform::AtomicFile::write(keyBase + QStringLiteral("ENCL"), key, platform::FileAccess::Secret));

    OVMainController controller;
    controller.createCheckSums();

    const QString keySum = keyBase + QStringLiteral("ENCL.chk");
    const QString userSum = file(ApplicationFile::RootUserFolder) + QStringLiteral("/Alice.chk");
    // The digest is stored as lower-case hex text and taken over the raw file bytes, trailing
    // newline included.
    EXPECT_EQ(contents(keySum), QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex());
    EXPECT_EQ(contents(userSum), QCryptographicHash::hash("Alice", QCryptographicHash::Md5).toHex());
    EXPECT_EQ(QFileInfo(keySum).permissions(), kOwnerOnly);
    // The account name's digest is no secret: every member signed in to the
    // account reads it, so it is the shared group's.
    EXPECT_EQ(QFileInfo(userSum).permissions(), kOwnerOnly | QFileDevice::ReadGroup | QFileDevice::WriteGroup);

    // A later sign-in compares them with fresh ones, and a changed key file fails.
    HCUtility::createTempCheckSums(QStringLiteral("Alice"));
    EXPECT_TRUE(HCUtility::validateCheckSums(QStringLiteral("Alice")));
    // Only the key file changes while the user name's digest still matches, so the failure comes
    // from the key alone. The temporary sums have to be made again after the write, or the old
    // ones would be compared.
    ASSERT_TRUE(platform::AtomicFile::write(keyBase + QStringLiteral("ENCL"), "another key", platform::FileAccess::Secret));
    HCUtility::createTempCheckSums(QStringLiteral("Alice"));
    EXPECT_FALSE(HCUtility::validateCheckSums(QStringLiteral("Alice")));
}

TEST(Tunnel, LaunchesRunOneAfterAnotherOffTheMainThreadAndTheLastConfigurationStays)
{
    TestEnvironment env;
    const QString pinnedRoot = env.root() + QStringLiteral("/ServiceRoot.pem");
    TestCertificates::shared().writeRootPem(pinnedRoot);
    // A program that ends at once: the configuration is what is looked at here;
    // the real tunnel is started by the same launch in the foundation's tests.
    env.setKeys({{QStringLiteral("PinnedRootCertificatePath"), pinnedRoot},
                 {QStringLiteral("STunnelPath"), QStringLiteral("/bin/true")}});
    setUpTestAccount();
    QDir().mkpath(QFileInfo(file(ApplicationFile::STunnelConfName)).absolutePath());

    OVMainController controller;
    User::sharedUser()->setZarnServerIP(QStringLiteral("first.example.com"));
    controller.launchStunnel();
    // The launch runs off the main thread, so the configuration may not be written yet when
    // launchStunnel returns; read it only after this wait.
    controller.waitForStunnelLaunch();
    EXPECT_TRUE(contents(file(ApplicationFile::STunnelConfName)).contains("connect = first.example.com:10900\n"));

    User::sharedUser()->setZarnServerIP(QStringLiteral("second.example.com"));
    controller.launchStunnel();
    // Two launches without a wait between them: they have to queue instead of writing the file at
    // the same time, and the single wait below must cover both.
    controller.launchStunnel();
    controller.waitForStunnelLaunch();
    const QByteArray configuration = contents(file(ApplicationFile::STunnelConfName));
    EXPECT_TRUE(configuration.contains("connect = second.example.com:10900\n")) << configuration.toStdString();
    // Shows that the file is replaced and not appended to; the positive check above rules out an
    // empty read.
    EXPECT_FALSE(configuration.contains("first.example.com"));
    EXPECT_EQ(QFileInfo(file(ApplicationFile::STunnelConfName)).permissions(), kOwnerOnly);
}

TEST(LanguageRelaunch, OnlyANoticeForThisConsoleUserReordersLanguagesAndRelaunches)
{
    TestEnvironment env;
    QSettings().remove(QStringLiteral("AppleLanguages"));
    struct Case {
        const char *name;
        QVariantMap userInfo;
        QStringList languages; // empty: nothing happens
    };
    // The chosen code moves to the front and the other three keep the order en, fr, de, es, so
    // "de" gives de, en, fr, es. An unlisted code, or none, gives the plain order and still
    // relaunches.
    const QList<Case> cases{
        {"french", {{"tester", "1"}, {"language", "fr"}}, {"fr", "en", "es", "de"}},
        {"german", {{"tester", "1"}, {"language", "de"}}, {"de", "en", "fr", "es"}},
        {"spanish", {{"tester", "1"}, {"language", "es"}}, {"es", "en", "fr", "de"}},
        {"other code", {{"tester", "1"}, {"language", "pt"}}, {"en", "fr", "de", "es"}},
        {"no language", {{"tester", "1"}}, {"en", "fr", "de", "es"}},
        {"settings view's own form",
         {{"userName", "Alice"}, {"profileName", "tester"}, {"language", "fr"}}, {}},
        {"another console user", {{"someone", "1"}, {"language", "de"}}, {}},
    };
    for (const Case &c : cases) {
        // The "xx" marker tells an untouched setting from a rewritten one: a refused notice leaves
        // it, an accepted one replaces it even where the result is the plain order.
        QSettings().setValue(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("xx")});
        // A new recorder for each case starts the counters at zero, so exactly one relaunch and
        // one quit can be expected.
        RelaunchRecorder recorder;
        recorder.controller.changeLanguage(c.userInfo);
        const QStringList stored = QSettings().value(QStringLiteral("AppleLanguages")).toStringList();
        if (c.languages.isEmpty()) {
            EXPECT_EQ(stored, QStringList{QStringLiteral("xx")}) << c.name;
            EXPECT_EQ(recorder.relaunches, 0) << c.name;
            EXPECT_EQ(recorder.terminations, 0) << c.name;
        } else {
            EXPECT_EQ(stored, c.languages) << c.name;
            EXPECT_EQ(recorder.relaunches, 1) << c.name;
            EXPECT_EQ(recorder.terminations, 1) << c.name;
        }
    }
    QSettings().remove(QStringLiteral("AppleLanguages"));
}

TEST(LanguageRelaunch, AFailedRelaunchKeepsTheApplicationRunning)
{
    TestEnvironment env;
    RelaunchRecorder recorder;
    // Quitting must depend on the relaunch having worked; otherwise the user would be left with no
    // running application.
    recorder.relaunchWorks = false;
    recorder.controller.changeLanguage({{"tester", "1"}, {"language", "fr"}});
    EXPECT_EQ(recorder.relaunches, 1);
    EXPECT_EQ(recorder.terminations, 0);
    QSettings().remove(QStringLiteral("AppleLanguages"));
}
