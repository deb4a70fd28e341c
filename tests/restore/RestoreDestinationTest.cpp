/*
 * Checks how the restore view loads, shows and changes its destination folder, and how it titles
 * the name column. The fixture works out where the destination is stored and what the default
 * folder is, so a test can put content in the file, call setRestoreDestinationUI() and compare
 * both the view and the file with what it expects. The two are checked separately because they can
 * differ: with an empty file the view shows the default while the file stays as it was. Folder
 * choices come from a scripted panel and a replaced writability test, so no dialog has to open.
 */
#include "RestoreTestSupport.h"

#include "backupset/ExclusionFilePanel.h"
#include "restore/RestoreDestinationField.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

#include <sys/stat.h>

namespace {

QString readAll(const QString &path)
{
    QFile file(path);
    // A file that can't be opened and an empty one both compare equal to QString(), since Qt
    // treats null and empty strings as equal.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class RestoreDestination : public RestoreViewTest {
protected:
    QString destinationFile() const { return appFile(ApplicationFile::UserFolder) + QStringLiteral("/RestorePath"); }
    QString defaultFolder() const
    {
        QString value = HCLocalizedString(QStringLiteral("DefaultRestoreLocation"));
        // Only a leading tilde is replaced, and mid(1) keeps the slash after it: "~/Restores" with
        // the home folder /home/alice gives "/home/alice/Restores".
        if (value.startsWith(QLatin1Char('~')))
            value = QDir::homePath() + value.mid(1);
        return QDir::cleanPath(value);
    }
    void writeDestinationFile(const QByteArray &content)
    {
        // QFile creates a missing file but not its folder, so the folder has to be made first.
        QDir().mkpath(QFileInfo(destinationFile()).path());
        QFile file(destinationFile());
        // A failed ASSERT returns from this helper only, not from the test that called it, and it
        // compiles only in a function returning void.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
};

TEST_F(RestoreDestination, LoadingTheDestination)
{
    // First use: the default folder is made and written to the file.
    view.setRestoreDestinationUI();
    EXPECT_EQ(view.restoreDestination(), defaultFolder());
    EXPECT_TRUE(QFileInfo(defaultFolder()).isDir());
    EXPECT_EQ(readAll(destinationFile()), defaultFolder());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(destinationFile()).constData(), &info), 0);
    // The mask drops the file type bits of st_mode, leaving the permissions: read and write for
    // the owner, read for everyone else.
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    // A stored folder that was deleted is made again.
    const QString chosen = env.root() + QStringLiteral("/Restores/Here");
    writeDestinationFile(chosen.toUtf8());
    view.setRestoreDestinationUI();
    EXPECT_EQ(view.restoreDestination(), chosen);
    EXPECT_TRUE(QFileInfo(chosen).isDir());
    EXPECT_EQ(view.mRestoreDestinationLabel()->toolTip(), chosen);

    // An empty file: the default, and the file stays empty.
    writeDestinationFile(QByteArray());
    view.setRestoreDestinationUI();
    EXPECT_EQ(view.restoreDestination(), defaultFolder());
    EXPECT_EQ(readAll(destinationFile()), QString());
}

// A path wider than its field shows its start and the folder's own name,
// cut between them; the whole path is the field's value, tip and description.
TEST_F(RestoreDestination, ALongPathShowsItsStartAndItsFolder)
{
    const QString folder = QStringLiteral("Tax papers of the household");
    const QString path = QStringLiteral("/home/alice/Documents/Restored from the account/Old computer of the family/2024/"
                                        "December/Household/Papers kept for the bank and the tax office/")
                         + folder;
    view.setRestoreDestination(path);
    QWidget *tab = view.view();
    // The shown text depends on the field's width, so the tab is sized and shown, and the wait
    // below lets the layout give the field a width before anything is measured.
    tab->resize(900, 560);
    tab->show();
    auto *field = qobject_cast<RestoreDestinationField *>(view.mRestoreDestinationLabel());
    ASSERT_TRUE(field);
    ASSERT_TRUE(waitForCondition([&] { return field->width() > 0; }));
    EXPECT_EQ(field->text(), path);
    EXPECT_EQ(field->toolTip(), path);
    EXPECT_EQ(field->accessibleDescription(), path);
    const QString shown = field->shownText();
    // Measured in pixels with the field's own font, so the check holds whatever font the machine
    // uses.
    EXPECT_LE(field->fontMetrics().horizontalAdvance(shown), field->width()) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("/home/"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QLatin1Char('/') + folder)) << shown.toStdString();
    // U+2026 is the single ellipsis character, not three dots.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();

    // Room enough: the whole path.
    view.setRestoreDestination(QStringLiteral("/home/alice/Restores"));
    EXPECT_EQ(field->shownText(), QStringLiteral("/home/alice/Restores"));
    tab->hide();
}

TEST_F(RestoreDestination, RunningRestoreKeepsRestoreNowOff)
{
    // The flag is set before the reload, which must not switch the button back on; the same reload
    // enables it once the flag is cleared.
    view.setIsRestoreRunning(true);
    view.setRestoreDestinationUI();
    EXPECT_FALSE(view.mRestoreButton()->isEnabled());
    view.setIsRestoreRunning(false);
    view.setRestoreDestinationUI();
    EXPECT_TRUE(view.mRestoreButton()->isEnabled());
}

TEST_F(RestoreDestination, ChoosingAFolder)
{
    // The panel is shared with the view, so the test can change its answer between openings. While
    // no folder has been set, it answers as if cancelled.
    auto panel = std::make_shared<AnsweringPanel>();
    view.setFolderPanel(panel);
    // Writability is decided by the name alone, so the test needs no folder with real permission
    // bits.
    view.setWritabilityTest([](const QString &path) { return !path.contains(QLatin1String("ReadOnly")); });
    view.setRestoreDestinationUI();
    const QString before = view.restoreDestination();

    // Cancelled: nothing changes.
    view.openPanel();
    EXPECT_EQ(panel->asked.title, "Where to Restore?");
    EXPECT_EQ(panel->asked.prompt, "Choose");
    EXPECT_EQ(panel->asked.nameLabel, "Restore to:");
    EXPECT_EQ(panel->asked.directory, before);
    EXPECT_EQ(view.restoreDestination(), before);

    // A read-only folder is refused; label and file stay.
    panel->folder = env.root() + QStringLiteral("/ReadOnly");
    view.openPanel();
    EXPECT_EQ(view.restoreDestination(), before);
    EXPECT_EQ(readAll(destinationFile()), before);
    ASSERT_EQ(session.titles.size(), 1);
    EXPECT_EQ(session.titles.first(), "Permission denied!");
    EXPECT_EQ(session.clicks.messages().last(), "The destination folder selected does not have write permission");

    // A writable one becomes the destination and is stored.
    panel->folder = env.root() + QStringLiteral("/Mine");
    QDir().mkpath(*panel->folder);
    // This time the panel is opened through the button, which covers the button's connection as
    // well.
    view.mrRestoreDestinationButton()->click();
    EXPECT_EQ(view.restoreDestination(), *panel->folder);
    EXPECT_EQ(readAll(destinationFile()), *panel->folder);
}

TEST_F(RestoreDestination, NameColumnHeader)
{
    struct Case {
        const char *name;
        bool storageService;
        bool drive;
        bool devicePopupShown;
        QString title;
        bool driveIcon;
    };
    // The icon follows the drive flag alone, while the title needs the storage service, the drive
    // and the pop-up together to name the device. With the pop-up hidden the title falls back to
    // the online account though the drive icon stays.
    const QList<Case> cases = {
        {"online", true, false, false, "  My Account", false},
        {"drive with its pop-up", true, true, true, "  Local Device: [Drive]", true},
        {"drive without the pop-up", true, true, false, "  Online Account", true},
        {"legacy on a drive", false, true, true, "  My Account", true},
    };
    // The first item added to an empty combo box becomes its current one, which is where "[Drive]"
    // in the second case comes from.
    view.selectLocalRestoreDevicePopup()->addItem(QStringLiteral("Drive"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        User::sharedUser()->setZarnUser(c.storageService);
        view.setMIsLocalDiskRestore(c.drive);
        view.selectLocalRestoreDevicePopup()->setVisible(c.devicePopupShown);
        view.setTableColumnHeader();
        EXPECT_EQ(view.nameColumnHeaderTitle(), c.title);
        EXPECT_EQ(view.nameColumnHeaderShowsDrive(), c.driveIcon);
    }
}
