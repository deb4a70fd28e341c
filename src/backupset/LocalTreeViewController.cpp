/*
 * Runs the modal window for editing the local backup set, from building its widgets to saving or
 * undoing the choice. The set file is edited against a copy of the set as it was at opening: Save
 * deletes that copy once the new files are written, while Cancel and the close button rename it
 * back over the set and reload the tree. Saving is asynchronous, so saveChanges starts it and
 * changesSaved finishes it. The tree controller is either the object's own or one handed in from
 * outside, and the session is reached through the local view, so it can be null.
 */
#include "backupset/LocalTreeViewController.h"

#include "backupset/BackupSetNotices.h"
#include "backupset/BackupSetOutlineView.h"
#include "backupset/FileSystemController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "session/AccountFiles.h"
#include "session/Session.h"
#include "ui/OVViewController.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

QString applicationFile(int number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

// The window's close button and Escape come here as a rejection.
class LocalTreeWindow : public QDialog {
public:
    explicit LocalTreeWindow(LocalTreeViewController *controller)
        : mController(controller)
    {
    }
    void reject() override { mController->closebuttonPressed(true); }

private:
    LocalTreeViewController *mController;
};

} // namespace

// mOwnTree is declared before mLocalFileSysController, so the tree exists when its raw pointer is
// taken. Swapping the two members would leave that pointer null.
LocalTreeViewController::LocalTreeViewController(QObject *parent)
    : QObject(parent)
    , mOwnTree(std::make_unique<FileSystemController>())
    , mLocalFileSysController(mOwnTree.get())
{
    mLocalFileSysController->setOwner(this);
}

LocalTreeViewController::~LocalTreeViewController()
{
    // The window has no parent and must be deleted here. It goes first because its outline was
    // given the tree controller, which mOwnTree may destroy after this body.
    delete mWindow.data();
    // A controller from outside can outlive this object, so it must not keep pointing to it as its
    // owner.
    if (mLocalFileSysController)
        mLocalFileSysController->setOwner(nullptr);
}

// Ownership stays with the caller, and the controller must outlive this object, whose destructor
// still uses it. Call this before the window is built: the outline gets its controller in window()
// and is not given another here.
void LocalTreeViewController::setFileSystemObject(FileSystemController *controller)
{
    mLocalFileSysController = controller;
    if (controller)
        controller->setOwner(this);
}

void LocalTreeViewController::setSession(Session *session)
{
    if (mLocalFileSysController)
        mLocalFileSysController->setSession(session);
}

void LocalTreeViewController::initializers()
{
    window();
    // The tree is woken once, however often this is called. The window comes first so that the
    // outline is already there when the tree wakes.
    if (mLocalFileSysController && !mTreeAwake) {
        mTreeAwake = true;
        // The window's outline menu keeps its exclusion item as it is.
        mLocalFileSysController->setContextMenuTitle(QStringLiteral("LocalMenu"));
        mLocalFileSysController->awakeFromNib();
    }
}

// Built on first use and then reused. The pointer clears itself if the dialog is deleted, in which
// case the next call builds a new one.
QDialog *LocalTreeViewController::window()
{
    if (mWindow)
        return mWindow;
    auto *window = new LocalTreeWindow(this);
    window->setObjectName(QStringLiteral("LocalTreeView"));
    window->setWindowTitle(HCLocalizedString(QStringLiteral("ApplicationFullName")));
    window->setWindowModality(Qt::ApplicationModal);
    window->resize(640, 460);
    auto *layout = new QVBoxLayout(window);
    auto *header = new QHBoxLayout;
    changeBackupsetWindowIcon = new QLabel(window);
    changeBackupsetWindowIcon->setPixmap(QApplication::windowIcon().pixmap(32, 32));
    header->addWidget(changeBackupsetWindowIcon);
    headerText = new QLabel(HCLocalizedString(QStringLiteral("Select the files and folders for local backup")), window);
    headerText->setObjectName(QStringLiteral("headerText"));
    header->addWidget(headerText, 1);
    layout->addLayout(header);
    mOutline = new BackupSetOutlineView(mLocalFileSysController, window);
    mOutline->setAccessibleName(HCLocalizedString(QStringLiteral("Files and folders for local backup")));
    layout->addWidget(mOutline, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    mCancelButton = new QPushButton(HCLocalizedString(QStringLiteral("Cancel")), window);
    mSaveButton = new QPushButton(HCLocalizedString(QStringLiteral("Save")), window);
    mSaveButton->setDefault(true);
    buttons->addWidget(mCancelButton);
    buttons->addWidget(mSaveButton);
    layout->addLayout(buttons);
    connect(mSaveButton, &QPushButton::clicked, this, [this] { saveChanges(); });
    connect(mCancelButton, &QPushButton::clicked, this, [this] { cancelChanges(); });
    // Set before setupButtonUI, which returns at once while mWindow is null and would leave the
    // window without its colours.
    mWindow = window;
    window->setAutoFillBackground(true);
    setupButtonUI();
    return window;
}

void LocalTreeViewController::setupButtonUI()
{
    if (!mWindow)
        return;
    // The light appearance is the only one: a white window and a blue header.
    QPalette palette = mWindow->palette();
    palette.setColor(QPalette::Window, Qt::white);
    mWindow->setPalette(palette);
    if (headerText)
        headerText->setStyleSheet(QStringLiteral("color: rgb(0, 113, 188);"));
}

void LocalTreeViewController::dismissSaveChanges()
{
    // Makes sure the window, and with it the Save button, exists before the button is used.
    window();
    mSaveButton->setEnabled(true);
    emit saveChangesBoxHiddenRequested(true);
}

// Uses done() and not reject(): reject() is overridden to call closebuttonPressed, which calls
// this method and also puts the opening set back. A Save must close the window without that undo.
void LocalTreeViewController::closeWindow()
{
    if (mWindow && mWindow->isVisible())
        mWindow->done(QDialog::Rejected);
}

// Undoes the edits on disk. Callers reload the tree afterwards, since this changes the file but
// not the nodes in memory.
void LocalTreeViewController::putBackOpeningSet()
{
    const QString opening = applicationFile(ApplicationFile::TempLocalBackupsetPath);
    const QString set = applicationFile(ApplicationFile::LocalBackupsetPath);
    // A save still on the worker lands first, not over the put-back set.
    AccountFiles::of(session()).flush();
    if (opening.isEmpty() || set.isEmpty() || !QFile::exists(opening))
        return;
    // rename(2) replaces the set in one step; a stop half-way leaves one of
    // the two whole.
    if (std::rename(QFile::encodeName(opening).constData(), QFile::encodeName(set).constData()) != 0) {
        // A failed rename is only logged. The opening copy is still there, and the callers go on
        // to load the set that is in place.
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(
            QStringLiteral("Could not put back the local backup set: %1").arg(QString::fromLocal8Bit(std::strerror(errno))),
            true);
    }
}

std::optional<QVariantMap> LocalTreeViewController::savedSizeList(const QString &path) const
{
    if (path.isEmpty() || !QFile::exists(path))
        return std::nullopt;
    return AccountFiles::of(session()).readList(path);
}

void LocalTreeViewController::saveChanges()
{
    if (!mLocalFileSysController)
        return;
    const QString sizesPath = applicationFile(ApplicationFile::LocalBackupsetSizePath);
    // Read before the save starts, because the save may rewrite the size list and changesSaved
    // needs the old one to compare with.
    const std::optional<QVariantMap> before = savedSizeList(sizesPath);
    // The files are written on the account files' worker; the window stays
    // until they are on disk.
    if (mSaveButton)
        mSaveButton->setEnabled(false);
    // The answer may arrive after this object is gone; the guarded pointer then turns it into
    // nothing.
    const QPointer<LocalTreeViewController> self(this);
    mLocalFileSysController->saveDataToDiskInBackground([self, sizesPath, before](bool written) {
        if (self)
            self->changesSaved(written, sizesPath, before);
    });
}

void LocalTreeViewController::changesSaved(bool written, const QString &sizesPath,
                                           const std::optional<QVariantMap> &before)
{
    // A set file that could not be written has been reported; the user's
    // ticks and the opening copy stay for another try or Cancel.
    if (!written) {
        if (mSaveButton)
            mSaveButton->setEnabled(true);
        return;
    }
    const std::optional<QVariantMap> after = savedSizeList(sizesPath);
    // The change is sent only if the new list can be read and differs from the old one. No list
    // before and one entry now counts as a change; two equal lists do not, and neither does a list
    // that cannot be read after the save.
    if (after && (!before || *before != *after))
        BackupSetNotices::sendBackupSetChanged(session(), QStringLiteral("Local"));
    closeWindow();
    // From here on the saved set counts. Were the copy left behind, a later Cancel or close could
    // bring the old set back over it.
    QFile::remove(applicationFile(ApplicationFile::TempLocalBackupsetPath));
    emit readBackupSetFromFileRequested();
    if (Session *current = session())
        current->updateDetailsServer(QStringLiteral("LocalBackupSet"));
    // The button stays disabled after a successful save until dismissSaveChanges enables it again.
    if (mSaveButton)
        mSaveButton->setEnabled(false);
}

void LocalTreeViewController::cancelChanges()
{
    closeWindow();
    // The set must be back in place before loadDataFromDisk, or the tree would load the cancelled
    // choice again.
    putBackOpeningSet();
    if (mLocalFileSysController) {
        mLocalFileSysController->refreshLocalView();
        mLocalFileSysController->loadDataFromDisk();
    }
    if (Session *current = session())
        current->updateDetailsServer(QStringLiteral("LocalBackupSet"));
}

void LocalTreeViewController::closebuttonPressed(bool sender)
{
    closeWindow();
    // A close by the program ends here, so the set file and the tree keep their current state.
    if (!sender)
        return;
    putBackOpeningSet();
    if (mLocalFileSysController) {
        // The nodes are dropped before the load so that ticks from the abandoned edit do not mix
        // with the put-back set.
        mLocalFileSysController->mController().clearAllNodes();
        mLocalFileSysController->loadDataFromDisk();
        mLocalFileSysController->refreshLocalView();
    }
}

void LocalTreeViewController::BackupSetSavedAtPath(const QString &)
{
    // While the window is showing, the local view is not told to read again, as the edit can still
    // be cancelled. After a Save, changesSaved sends the signal itself.
    if (!mWindow || !mWindow->isVisible())
        emit readBackupSetFromFileRequested();
}

Session *LocalTreeViewController::session() const
{
    // Null before a local view is set and after it has been destroyed, so callers check it before
    // sending to the daemon.
    return localViewCtrller ? localViewCtrller->session() : nullptr;
}

void LocalTreeViewController::setLocalViewController(OVViewController *controller)
{
    localViewCtrller = controller;
}
