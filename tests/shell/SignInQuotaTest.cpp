// What the sign-in shows before any server call: the quota of the reply, the
// account button, and the local backup destination.

#include "QuotaTestSupport.h"

#include "foundation/config/HCLocalizedString.h"
#include "localbackup/LocalBackupViewController.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>

namespace {

// Drives the main controller with a made-up sign-in reply or with files written beforehand, then
// compares what the tab view, the local backup view and the stored files hold afterwards. The
// fixture answers the controller's questions about volumes from its own members, so a test sets
// those members before it calls into main. Signals come back as the lists and counters the fixture
// records. Tables of cases share one fixture, and each row therefore resets the files and members
// that the row before may have left. A file that cannot be opened reads as an empty text, which
// fails a comparison with an expected path.
QString fileText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

// The real main controller and the real local backup view. The volume the
// application is installed on is answered by the test, the drive's
// writability too; the local view's asks (an ejected destination, the volume
// row) are recorded through the controller's signals, the destination's label
// read back from the view's button.
class SignInQuotaTest : public QuotaTest {
protected:
    // Runs before SetUp, so the view, the answers and the recorded signals are in place by the
    // time QuotaTest::SetUp runs.
    SignInQuotaTest()
    {
        // Two drives under the mount root when the view is set up: it lists them.
        QDir().mkpath(drive(QStringLiteral("Other")));
        QDir().mkpath(drive(QStringLiteral("Backup Drive")));
        local = new LocalBackupViewController;
        main.setMLocalBackupViewController(local);
        // The lambda reads the member at the time of the call, so a test can change the volume
        // after construction and the next call sees it.
        main.neighbours.installationVolume = [this] { return installationVolume; };
        // Writability is decided by the exact path: a folder counts as writable only while its
        // full path is in the list.
        main.setWritabilityTest([this](const QString &path) { return writable.contains(path); });
        // With recorder as the context object, the connection ends when recorder is destroyed.
        QObject::connect(&main, &OVMainController::localDestinationVolumeEjected, &recorder,
                         [this](const QString &name) { ejected.append(name); });
        QObject::connect(&main, &OVMainController::localDestinationVolumeRowSelected, &recorder,
                         [this] { ++volumeRowSelections; });
    }
    void SetUp() override
    {
        QuotaTest::SetUp();
        // Clears whatever label the setting up left, so an empty label later means that the test's
        // own call showed none.
        local->mBackupPathBtn()->setText(QString());
    }
    QVariantMap states()
    {
        // Read from disk on each call, so it reflects the latest write. The outer keys are account
        // names, and each value is that account's own map.
        return platform::PropertyList::readDictionary(applicationFile(ApplicationFile::MultiplePCStateFilePath));
    }
    void writeDestination(const QString &path)
    {
        // ASSERT_TRUE can only be used in a function returning void, hence no result here.
        ASSERT_TRUE(platform::AtomicFile::write(applicationFile(ApplicationFile::DestinationDrivePath), path.toUtf8()));
    }
    QString drive(const QString &name) { return env.mountRoot() + QLatin1Char('/') + name; }
    // The destination's label on the local view, empty when none was shown.
    QString pathLabel() { return local->mBackupPathBtn()->text(); }
    static QString pathLabelOf(const QString &path)
    {
        // The label adds the localized application name and "Local" to the drive's path, so the
        // expectation follows the language in use.
        return path + QLatin1Char('/') + HCLocalizedString(QStringLiteral("ApplicationName")) + QStringLiteral("Local");
    }

    LocalBackupViewController *local = nullptr;
    // Empty stands for an installation volume that is not known.
    QString installationVolume;
    QStringList writable;
    QStringList ejected;
    int volumeRowSelections = 0;
};

TEST_F(SignInQuotaTest, QuotaOfTheReply)
{
    struct Case {
        const char *name;
        QString plan;
        bool subAccount;
        QString used;
        QString total;
        QString label;
        // The percentages reported while the quota is shown; an empty list means that none may be
        // reported.
        QList<long> levels;
        // Total first, then used, in megabytes with six decimals. An empty list means that the
        // details file must not exist at all.
        QStringList stored;
    };
    // The cast picks the integer overload of QString::number, so the reply carries plain digits.
    const QString total = QString::number(qint64(5 * kGB));
    const QString oneGB = QString::number(qint64(kGB));
    // One of five gigabytes gives level 20 and the stored texts 5120.000000 and 1024.000000. A
    // total of zero gives level 100 and stores nothing, while a sub-account and a mobile-only plan
    // with nothing used report no level.
    const QList<Case> cases = {
        {"nothing used, unlimited", QStringLiteral("Unlimited"), false, QStringLiteral("0"), total,
         "Quota : " + sizeText(5 * kGB), {0}, {QStringLiteral("5120.000000"), QStringLiteral("0.000000")}},
        {"one of five", QString(), false, oneGB, total,
         QStringLiteral("%1 of %2 used").arg(sizeText(kGB), sizeText(5 * kGB)), {20},
         {QStringLiteral("5120.000000"), QStringLiteral("1024.000000")}},
        {"sub-account", QString(), true, oneGB, total, "Used space: " + sizeText(kGB), {},
         {QStringLiteral("5120.000000"), QStringLiteral("1024.000000")}},
        {"mobile only, nothing used", QStringLiteral("MobileOnly"), false, QStringLiteral("0"), total,
         QStringLiteral("Calculating Quota..."), {}, {QStringLiteral("5120.000000"), QStringLiteral("0.000000")}},
        {"no total", QString(), false, oneGB, QStringLiteral("0"),
         QStringLiteral("%1 of %2 used").arg(sizeText(kGB), sizeText(0)), {100}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the "no total" row would find the file written by the rows before it.
        QFile::remove(applicationFile(ApplicationFile::UserDetailsPath));
        levels.clear();
        // The user object is shared, so both values are set on every row, including the rows that
        // want them empty or false.
        User::sharedUser()->setMAccountPlanType(c.plan);
        User::sharedUser()->setMIsSubAccount(c.subAccount);
        main.setLoggedInUserDetails({{QStringLiteral("OrvaneQuota"), c.total}, {QStringLiteral("OrvaneQuotaUsed"), c.used}});
        main.showQuotaOfSignInReply();
        EXPECT_EQ(tabs->mQuotaLable()->text(), c.label);
        EXPECT_EQ(tabs->mQuotaLable()->toolTip(), c.label);
        EXPECT_EQ(levels, c.levels);
        // The tab view keeps the total as the reply's own text, "0" included.
        EXPECT_EQ(tabs->mTotalQuota(), c.total);
        if (c.stored.isEmpty()) {
            EXPECT_FALSE(QFileInfo::exists(applicationFile(ApplicationFile::UserDetailsPath)));
        } else {
            EXPECT_EQ(storedQuotaTexts(), c.stored);
        }
    }
}

// The new total of 4 GB is stored as 4096.000000 in place of 100, and the used size of 300 stays,
// since the reply has no value for it.
TEST_F(SignInQuotaTest, LegacyReplyWithoutUsedSizeKeepsTheStoredOneAndShowsNothing)
{
    User::sharedUser()->setZarnUser(false);
    writeQuotaFile({{QuotaFile::kTotal, TextExtensions::encryptedString(QStringLiteral("100.000000"))},
                    {QuotaFile::kUsed, TextExtensions::encryptedString(QStringLiteral("300.000000"))}});
    // A known text in the label makes a missing update visible: it must still be there at the end.
    tabs->setQuotaText(QStringLiteral("before"), QString());
    main.setLoggedInUserDetails({{QStringLiteral("OrvaneQuota"), QString::number(qint64(4 * kGB))}});
    main.showQuotaOfSignInReply();
    EXPECT_EQ(storedQuotaTexts(), (QStringList{QStringLiteral("4096.000000"), QStringLiteral("300.000000")}));
    EXPECT_EQ(tabs->mQuotaLable()->text(), QStringLiteral("before"));
}

// A storage account shows the stored user name and ignores the reply's; a legacy account shows the
// name from the reply.
TEST_F(SignInQuotaTest, AccountButtonTitle)
{
    struct Case {
        const char *name;
        bool storageAccount;
        QString userName;
        QString replyName;
        QString shownName;
    };
    const QString longName = QStringLiteral("a.very.long.account.name@xy.io");
    // Pins the length, because the row is meant for the branch of 28 characters and more.
    ASSERT_EQ(longName.size(), 30);
    const QList<Case> cases = {
        {"storage account", true, QStringLiteral("Alice"), QStringLiteral("other"), QStringLiteral("Alice")},
        {"legacy account", false, QStringLiteral("Alice"), QStringLiteral("alice-typed"), QStringLiteral("alice-typed")},
        {"long name", true, longName, QString(), longName},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        User::sharedUser()->setZarnUser(c.storageAccount);
        User::sharedUser()->setUserName(c.userName);
        main.setLoggedInUserDetails({{QStringLiteral("OrvaneUsername"), c.replyName}});
        main.setAccountButtonForSignIn();
        QPushButton *button = tabs->mLoginButton();
        // A name under 28 characters appears whole and needs no tooltip; a longer one is
        // shortened, with the whole name in the tooltip.
        if (c.shownName.size() < 28) {
            EXPECT_EQ(button->text(), c.shownName);
            EXPECT_TRUE(button->toolTip().isEmpty());
        } else {
            // Cut in the middle: both ends stay.
            EXPECT_NE(button->text(), c.shownName);
            // Three characters at each end are checked, which leaves the exact place of the cut
            // open.
            EXPECT_TRUE(button->text().startsWith(c.shownName.left(3)));
            EXPECT_TRUE(button->text().endsWith(c.shownName.right(3)));
            EXPECT_EQ(button->toolTip(), c.shownName);
        }
    }
    // The last row left the long name in the shared user, which outlives this test.
    User::sharedUser()->setUserName(QStringLiteral("Alice"));
}

// Both rows must end with the same volume, label and stored state. They differ in the ejected
// signal and in the permission marker.
TEST_F(SignInQuotaTest, RememberedDestinationMountedOrNot)
{
    const QString path = drive(QStringLiteral("Backup Drive"));
    const QString permission = applicationFile(ApplicationFile::DestinationDrivePermissionCheck);
    struct Case {
        const char *name;
        bool mounted;
        bool writable;
    };
    for (const Case &c : {Case{"mounted, writable", true, true}, Case{"not mounted", false, false}}) {
        SCOPED_TRACE(c.name);
        // Mounted is played by the drive's folder being there under the mount root, and not
        // mounted by its removal.
        if (c.mounted)
            QDir().mkpath(path);
        else
            QDir(path).removeRecursively();
        writable = c.writable ? QStringList{path} : QStringList();
        ejected.clear();
        // Starts from the other drive, so that "Backup Drive" in the checks below can only come
        // from the restored destination.
        local->setMLocalVolume(QStringLiteral("Other"));
        local->mBackupPathBtn()->setText(QString());
        writeDestination(path);
        main.restoreLocalBackupDestination();

        EXPECT_EQ(ejected, c.mounted ? QStringList() : QStringList{QStringLiteral("Backup Drive")});
        EXPECT_EQ(fileText(applicationFile(ApplicationFile::DestinationDrivePath)), path);
        EXPECT_EQ(local->volumesPopUpButton()->currentText(), QStringLiteral("Backup Drive"));
        EXPECT_EQ(local->mLocalVolume(), QStringLiteral("Backup Drive"));
        EXPECT_EQ(local->localBackupDestinationPath()->toolTip(), QStringLiteral("Backup Drive"));
        EXPECT_EQ(pathLabel(), pathLabelOf(path));
        // The first row leaves the marker behind, so the second row also proves that a drive
        // without write access loses it.
        EXPECT_EQ(QFileInfo::exists(permission), c.writable);
        EXPECT_EQ(states().value(QStringLiteral("Alice")).toMap().value(QStringLiteral("LocalBackupPath")),
                  QStringLiteral("Backup Drive"));
        // A remembered destination is shown without selecting the volume row, unlike a first
        // destination.
        EXPECT_EQ(volumeRowSelections, 0);
    }
}

TEST_F(SignInQuotaTest, FirstDestinationIsTheInstallationVolume)
{
    const QString volume = drive(QStringLiteral("Backup Drive"));
    QDir().mkpath(volume);
    installationVolume = volume;
    writable = {volume};
    // Another account's entry is there beforehand; it must survive when Alice's entry is added.
    ASSERT_TRUE(platform::PropertyList::write(
        applicationFile(ApplicationFile::MultiplePCStateFilePath),
        QVariantMap{{QStringLiteral("Bob"), QVariantMap{{QStringLiteral("LocalBackupPath"), QStringLiteral("B")}}}}));
    main.restoreLocalBackupDestination();

    EXPECT_EQ(fileText(applicationFile(ApplicationFile::DestinationDrivePath)), volume);
    EXPECT_EQ(volumeRowSelections, 1);
    const QVariantMap entry = states().value(QStringLiteral("Alice")).toMap();
    EXPECT_EQ(entry.value(QStringLiteral("EnableMultipleMacBackupKey")), QStringLiteral("1"));
    // The folder's name is made up by the controller, so the test asks only that there is one.
    EXPECT_FALSE(entry.value(QStringLiteral("MultipleMacFolderName")).toString().isEmpty());
    EXPECT_EQ(entry.value(QStringLiteral("LocalBackupPath")), QStringLiteral("Backup Drive"));
    EXPECT_TRUE(states().contains(QStringLiteral("Bob")));
    EXPECT_TRUE(QFileInfo::exists(applicationFile(ApplicationFile::DestinationDrivePermissionCheck)));

    // An existing computer folder is kept; a read-only drive has no
    // permission marker, and the volume row is not set up again.
    ASSERT_TRUE(platform::PropertyList::write(
        applicationFile(ApplicationFile::MultiplePCStateFilePath),
        QVariantMap{{QStringLiteral("Alice"), QVariantMap{{QStringLiteral("MultipleMacFolderName"), QStringLiteral("Desk")},
                                                          {QStringLiteral("EnableMultipleMacBackupKey"), QStringLiteral("0")}}}}));
    // The first call stored the destination, so this second call starts from a remembered one, now
    // on a drive that is not writable.
    writable.clear();
    main.restoreLocalBackupDestination();
    // The whole map is compared: only the backup path may be added, and "Desk" and "0" must stay.
    EXPECT_EQ(states().value(QStringLiteral("Alice")).toMap(),
              (QVariantMap{{QStringLiteral("MultipleMacFolderName"), QStringLiteral("Desk")},
                           {QStringLiteral("EnableMultipleMacBackupKey"), QStringLiteral("0")},
                           {QStringLiteral("LocalBackupPath"), QStringLiteral("Backup Drive")}}));
    EXPECT_FALSE(QFileInfo::exists(applicationFile(ApplicationFile::DestinationDrivePermissionCheck)));
    EXPECT_EQ(volumeRowSelections, 1);
}

TEST_F(SignInQuotaTest, UnreadableComputerStateIsLeftAsItIs)
{
    const QString volume = drive(QStringLiteral("Backup Drive"));
    QDir().mkpath(volume);
    installationVolume = volume;
    writable = {volume};
    const QString statePath = applicationFile(ApplicationFile::MultiplePCStateFilePath);
    // A property list cut off inside a key, so it cannot be parsed although Bob's name is still in
    // it.
    const QByteArray unreadable("<plist><dict><key>Bob</key><dict><key>LocalBackupPath");
    ASSERT_TRUE(platform::AtomicFile::write(statePath, unreadable));
    main.restoreLocalBackupDestination();
    // Other accounts' entries are in there: the file stays as it was, and
    // the destination is still set up.
    EXPECT_EQ(fileText(statePath), QString::fromUtf8(unreadable));
    EXPECT_EQ(fileText(applicationFile(ApplicationFile::DestinationDrivePath)), volume);
    EXPECT_EQ(local->mLocalVolume(), QStringLiteral("Backup Drive"));
}

TEST_F(SignInQuotaTest, NoDestinationIsSetUpFromNothingOrFromABadName)
{
    struct Case {
        const char *name;
        // Null and empty differ here: null leaves the file away, while an empty array writes a
        // file of no bytes.
        QByteArray destinationFile; // null: no file
        QString installationVolume;
    };
    // The escape in the second row ends before the N, which is no hex digit, so the name holds the
    // single control character 1.
    const QList<Case> cases = {
        {"empty destination file", "", QString()},
        {"control character in the name", QString(drive(QStringLiteral("Bad\x01Name"))).toUtf8(), QString()},
        {"no file and no installation volume", QByteArray(), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(applicationFile(ApplicationFile::DestinationDrivePath));
        if (!c.destinationFile.isNull()) {
            ASSERT_TRUE(platform::AtomicFile::write(applicationFile(ApplicationFile::DestinationDrivePath), c.destinationFile));
        }
        installationVolume = c.installationVolume;
        main.restoreLocalBackupDestination();
        // No row may create the state file, so it needs no removal between rows.
        EXPECT_FALSE(QFileInfo::exists(applicationFile(ApplicationFile::MultiplePCStateFilePath)));
        EXPECT_TRUE(pathLabel().isEmpty());
        EXPECT_TRUE(local->mLocalVolume().isEmpty());
    }
}
