// The online backup-set window's Cancel, and what the window says of a set
// file it cannot read.

#include "ControlTableRoad.h"

#include "foundation/config/ApplicationFile.h"

#include <QDir>
#include <QFile>

namespace {

const QString kTree = QStringLiteral("Files and folders");
const QString kUnread =
    QStringLiteral("The backup set could not be read. It is left as it is until you choose what to back up.");

class BackupSetWindowControlsRoad : public ControlTableRoad {
protected:
    void SetUp() override
    {
        ControlTableRoad::SetUp();
        for (const char *folder : {"Vol/a", "Vol/b"})
            ASSERT_TRUE(QDir().mkpath(env.mountRoot() + QLatin1Char('/') + QLatin1String(folder)));
    }
};

} // namespace

// The window is modal: its steps run once it shows.
TEST_F(BackupSetWindowControlsRoad, CancelClosesTheWindow)
{
    signIn();
    showTab(QStringLiteral("Backup"));
    whenShown(kTree, [this] {
        reachEach({
            {QStringLiteral("Cancel"), QStringLiteral("the window closes"), [&] { return !isShown(kTree); }},
        });
    });
    press(QStringLiteral("Change..."));
    ASSERT_TRUE(waitForCondition([this] { return armedStepsRan() && !isShown(kTree); }));
}

// A set file that cannot be read: the first opening of the window says so,
// where a screen reader reads it.
TEST_F(BackupSetWindowControlsRoad, AnUnreadableSetIsSaidAtTheFirstOpening)
{
    signIn();
    showTab(QStringLiteral("Backup"));
    {
        QFile set(applicationFile(ApplicationFile::BackupsetPath));
        ASSERT_TRUE(set.open(QIODevice::WriteOnly | QIODevice::Truncate));
        set.write("<?xml version=\"1.0\"?><plist><array><string>cut off");
    }
    bool said = false;
    whenShown(kTree, [&] {
        said = waitForCondition([&] { return isShown(kUnread, QAccessible::StaticText); });
        press(QStringLiteral("Cancel"));
    });
    press(QStringLiteral("Change..."));
    ASSERT_TRUE(waitForCondition([this] { return armedStepsRan() && !isShown(kTree); }));
    EXPECT_TRUE(said) << "the window did not say the set could not be read";
}
