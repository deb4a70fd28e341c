// The administrator's locks drawn on the backup views' "Change..." buttons,
// and the deduplication enumeration status file.

#include "TestAccount.h"
#include "TestEnvironment.h"
#include "backup/BackupViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/OVSupportFileManager.h"
#include "localbackup/LocalBackupViewController.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"
#include "shell/OVMainController.h"
#include "ui/OVNamedColors.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Both tips are compared in full with what the buttons report, so a change of wording in the views
// has to be made here too.
const QString kLockedTip =
    QStringLiteral("This option has been locked by Administrator. Contact your Administrator to unlock it.");
const QString kUnlockedTip = QStringLiteral("Add / edit files for your backup");

// Asked of the shared file manager at each call, and here only called once the fixture's
// TestEnvironment exists; a constant of this file would be resolved before that.
QString file(int number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

// The colour drawn near the left edge of the button, away from its title.
QColor backgroundOf(QPushButton *button)
{
    // The fixed size gives the sample point its meaning: in a button 30 pixels high, (8, 15) lies
    // at half height and 8 pixels in, clear of the centred title.
    button->resize(120, 30);
    return button->grab().toImage().pixelColor(8, 15);
}

// What one view shows of its lock, taken at one moment. The view's own flag, the button and the
// lock image are kept apart because each could change without the others.
struct LockedButton {
    bool enabled;
    bool viewLocked;
    QString title;
    QString tooltip;
    bool lockShown;
};

class BackupSetLocksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setUpTestAccount();
        controller.setMBackupViewController(online);
        controller.setMLocalBackupViewController(local);
        // The tests put the lock file into this folder themselves, before the controller reads it.
        QDir().mkpath(QFileInfo(file(ApplicationFile::lockDetailsPath)).absolutePath());
    }

    LockedButton onlineState()
    {
        QPushButton *button = online->changeBackupSetButton();
        // isHidden() tells whether the image itself was hidden. isVisible() would be false here in
        // every case, as the views are not on screen.
        return {button->isEnabled(), online->isChangeButtonLocked(), button->text(), button->toolTip(),
                !online->onlineLockImage()->isHidden()};
    }
    LockedButton localState()
    {
        QPushButton *button = local->localChangeBackupSetButton();
        return {button->isEnabled(), local->isChangeButtonLocked(), button->text(), button->toolTip(),
                !local->localLockImage()->isHidden()};
    }

    TestEnvironment env;
    OVMainController controller;
    // Not deleted here: SetUp hands both views to the controller, which deletes them as it goes.
    BackupViewController *online = new BackupViewController;
    LocalBackupViewController *local = new LocalBackupViewController;
};

// Uses EXPECT throughout, so one failing case reports every field that differs, with its name and
// its side in the message.
void expectState(const LockedButton &actual, const LockedButton &expected, const std::string &what)
{
    EXPECT_EQ(actual.enabled, expected.enabled) << what;
    EXPECT_EQ(actual.viewLocked, expected.viewLocked) << what;
    EXPECT_EQ(actual.title, expected.title) << what;
    EXPECT_EQ(actual.tooltip, expected.tooltip) << what;
    EXPECT_EQ(actual.lockShown, expected.lockShown) << what;
}

} // namespace

TEST_F(BackupSetLocksTest, LocksFileDecidesEachButton)
{
    // A locked button loses its title altogether, while the unlocked one gets it back along with
    // the other tip.
    const LockedButton locked{false, true, QString(), kLockedTip, true};
    const LockedButton unlocked{true, false, QStringLiteral("Change..."), kUnlockedTip, false};
    struct Case {
        const char *name;
        // No value means that the file does not exist, which is a different case from a file that
        // cannot be parsed.
        std::optional<QByteArray> content;
        LockedButton online;
        LockedButton local;
    };
    const auto plist = [](const QVariantMap &locks) {
        return platform::PropertyList::toData(locks);
    };
    // "Default BackupSet" decides the online button and "LocalBackupSet" the local one,
    // independently of each other. A missing key, a missing file and a truncated file all leave
    // the button unlocked.
    const QList<Case> cases{
        {"no locks file", std::nullopt, unlocked, unlocked},
        {"online set not locked, no local key", plist({{"Default BackupSet", false}}), unlocked, unlocked},
        {"online set locked", plist({{"Default BackupSet", true}, {"LocalBackupSet", false}}), locked, unlocked},
        {"local set locked", plist({{"LocalBackupSet", true}}), unlocked, locked},
        {"both locked", plist({{"Default BackupSet", true}, {"LocalBackupSet", true}}), locked, locked},
        {"unreadable file", QByteArray("<plist><dict><key>Default"), unlocked, unlocked},
    };
    for (const Case &c : cases) {
        // Every case starts from both sets locked: what unlocks must show it.
        ASSERT_TRUE(platform::PropertyList::write(file(ApplicationFile::lockDetailsPath),
                                                  QVariantMap{{"Default BackupSet", true}, {"LocalBackupSet", true}}));
        controller.checkFoBackupsetLock();
        // Without this the case with no content would read the starting locks again and find both
        // buttons locked.
        QFile::remove(file(ApplicationFile::lockDetailsPath));
        if (c.content) {
            ASSERT_TRUE(platform::AtomicFile::write(file(ApplicationFile::lockDetailsPath), *c.content));
        }
        controller.checkFoBackupsetLock();
        expectState(onlineState(), c.online, std::string(c.name) + ": online");
        expectState(localState(), c.local, std::string(c.name) + ": local");
        // The mapped drive button is compared only where the online set is unlocked; the table
        // holds no expectation for it when locked.
        if (!c.online.viewLocked) {
            EXPECT_EQ(online->changeBackupSetButtonMappedDrive()->toolTip(), kUnlockedTip) << c.name;
        }
    }
}

TEST_F(BackupSetLocksTest, LockedAndUnlockedLooksAreDrawn)
{
    ASSERT_TRUE(platform::PropertyList::write(file(ApplicationFile::lockDetailsPath),
                                              QVariantMap{{"Default BackupSet", true}}));
    controller.checkFoBackupsetLock();
    // The locked swatch is drawn dimmed, as every disabled button.
    EXPECT_EQ(online->changeBackupSetButton()->imageColor(), QColor(199, 223, 245));
    // Only the online key was written, so the local button serves as the comparison: it must show
    // the named colour exactly, while the locked one must not.
    EXPECT_NE(backgroundOf(online->changeBackupSetButton()),
              OVNamedColors::color(QStringLiteral("ChangeButtonColor")));
    EXPECT_EQ(backgroundOf(local->localChangeBackupSetButton()),
              OVNamedColors::color(QStringLiteral("ChangeButtonColor")));
    // Rules out that the matches above come from a black button compared with a black named
    // colour.
    EXPECT_NE(OVNamedColors::color(QStringLiteral("ChangeButtonColor")), QColor(Qt::black));

    // Aligning the title keeps the look.
    controller.setChangeBtnTitleAlignment(Qt::AlignLeft, local->localChangeBackupSetButton());
    EXPECT_EQ(backgroundOf(local->localChangeBackupSetButton()),
              OVNamedColors::color(QStringLiteral("ChangeButtonColor")));
}

TEST_F(BackupSetLocksTest, DedupStatusFileIsWrittenOnlyWhenMissing)
{
    const QString status = file(ApplicationFile::UserStatusForDedup);
    QDir().mkpath(QFileInfo(status).absolutePath());
    controller.writeDedupStatusInPlist();
    EXPECT_EQ(platform::PropertyList::readDictionary(status),
              (QVariantMap{{QStringLiteral("EnumerationStatus"), QStringLiteral("1")}}));
    // The status file must not be writable by other accounts on the machine.
    EXPECT_FALSE(QFileInfo(status).permissions() & QFileDevice::WriteOther);

    // The value "0" differs from the "1" that the first call writes, so a second call that wrote
    // the file again would show in the next check.
    ASSERT_TRUE(platform::PropertyList::write(status, QVariantMap{{"EnumerationStatus", "0"}}));
    controller.writeDedupStatusInPlist();
    EXPECT_EQ(platform::PropertyList::readDictionary(status).value("EnumerationStatus").toString(),
              QStringLiteral("0"));
}
