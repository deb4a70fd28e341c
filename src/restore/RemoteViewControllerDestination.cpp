// Where a restore writes: the destination folder, kept per account in the
// destination file, and the header of the tree's name column.

#include "restore/RemoteViewController.h"

#include "restore/RestoreOutlineModel.h"
#include "restore/RestoreOutlineView.h"

#include "restore/RemoteViewControllerControls.h"

#include "backupset/ExclusionFilePanel.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "session/AccountFiles.h"
#include "session/Session.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The read in setRestoreDestinationUI and the write in openPanel both go through this one path, so
// a folder chosen in the panel is the one found when the screen is next set up.
QString destinationFile(const AccountFiles &files)
{
    return files.pathOf(ApplicationFile::UserFolder) + QStringLiteral("/RestorePath");
}

} // namespace

// The text shown in the label is the value itself, so whatever changes the label changes the
// destination. Before the controls exist the answer is an empty string.
QString RemoteViewController::restoreDestination() const
{
    return mControls ? mControls->mRestoreDestinationLabel->text() : QString();
}

void RemoteViewController::setRestoreDestination(const QString &path)
{
    mRestoreDestinationLabel()->setText(path);
    showDestinationLine();
}

// A stored, non-empty path wins; otherwise the localized default is shown, and it is written only
// when no file exists yet. The restore button stays off while a restore runs.
void RemoteViewController::setRestoreDestinationUI()
{
    mRestoreButton()->setEnabled(!mProgressState.isRestoreRunning);
    AccountFiles &files = AccountFiles::of(session());
    const QString file = destinationFile(files);
    const std::optional<QString> stored = files.readText(file);
    if (stored && !stored->isEmpty()) {
        // mkpath also makes missing parents and leaves an existing folder alone, so a stored
        // folder that was deleted since is asked for again before its path is shown.
        QDir().mkpath(*stored);
        setRestoreDestination(*stored);
        return;
    }
    const QString fallback = TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("DefaultRestoreLocation")));
    QDir().mkpath(fallback);
    setRestoreDestination(fallback);
    // An empty or unreadable file stays: the default applies again next time.
    if (!QFileInfo::exists(file))
        files.writeText(file, fallback);
}

// The panel comes in by reference: one that the caller already holds is used as it is, and a null
// one is filled here and kept for the next call.
std::optional<QString> RemoteViewController::chooseRestoreFolder(std::shared_ptr<ExclusionFilePanel> &panel,
                                                                 QWidget *parent, const QString &current)
{
    if (!panel)
        panel = std::make_shared<QtExclusionFilePanel>();
    ExclusionFilePanel::FolderChoice choice;
    choice.title = HCLocalizedString(QStringLiteral("Where to Restore?"));
    choice.nameLabel = HCLocalizedString(QStringLiteral("Restore to:"));
    choice.prompt = HCLocalizedString(QStringLiteral("Choose"));
    choice.directory = current;
    return panel->chooseFolder(parent, choice);
}

void RemoteViewController::openPanel()
{
    const std::optional<QString> chosen = chooseRestoreFolder(mFolderPanel, view(), restoreDestination());
    if (!chosen || chosen->isEmpty())
        return;
    const QFileInfo info(*chosen);
    // A writability test that has been set replaces the file-system check altogether. Without one
    // the folder must be both readable and writable.
    const bool usable = mWritabilityTest ? mWritabilityTest(*chosen) : (info.isWritable() && info.isReadable());
    if (!usable) {
        if (Session *session = this->session())
            session->askUserWithTitle(
                HCLocalizedString(QStringLiteral("The destination folder selected does not have write permission")),
                HCLocalizedString(QStringLiteral("Permission denied!")), {HCLocalizedString(QStringLiteral("OK"))});
        return;
    }
    // The label and the stored file change only after the check above, so a cancelled or refused
    // choice leaves the earlier destination in both.
    setRestoreDestination(*chosen);
    AccountFiles &files = AccountFiles::of(session());
    files.writeText(destinationFile(files), *chosen);
}

void RemoteViewController::setTableColumnHeader()
{
    mNameHeaderDrive = mIsLocalDiskRestoreFlag;
    if (mIsLocalDiskRestoreFlag && User::sharedUser()->isZarnUser()) {
        // isHidden stays false for a popup whose window is merely not on screen, so the title does
        // not depend on the window being visible. With the source volume "Disk" the header reads "
        // Local Device: [Disk]".
        if (!selectLocalRestoreDevicePopup()->isHidden())
            mNameHeaderTitle = TextFormat::fill(HCLocalizedString(QStringLiteral("  Local Device: [%@]")),
                                                {getLocalRestoreSourceVolume()});
        else
            mNameHeaderTitle = TextFormat::fill(QStringLiteral("  %@"), {mDestinationTitle()});
    } else {
        mNameHeaderTitle = HCLocalizedString(QStringLiteral("  My Account"));
    }
    // Title and drive flag are set before the model is told, so whatever reads them in response
    // finds the new values.
    if (mOutlineView)
        mOutlineView->outlineModel()->headerChanged();
}
