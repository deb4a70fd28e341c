#pragma once

#include "backupset/BackupSetOwner.h"

#include <QDialog>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QVariantMap>

#include <memory>
#include <optional>

class BackupSetOutlineView;
class FileSystemController;
class Session;
class OVViewController;
class Session;

// The window in which the user picks the local backup set: the disk tree
// with check boxes over the local set files. Save keeps the choice and tells
// the daemon; Cancel and the close button put back the set the window
// opened with. The window is application-modal and shown without a nested
// event loop, so its buttons are plain slots.
class LocalTreeViewController : public QObject, public BackupSetOwner {
    Q_OBJECT
public:
    explicit LocalTreeViewController(QObject *parent = nullptr);
    ~LocalTreeViewController() override;

    // Builds the window now, so that the tree exists before its first showing.
    void initializers();
    QDialog *window();

    FileSystemController *fileSystemController() const { return mLocalFileSysController; }
    void setFileSystemObject(FileSystemController *controller);
    // The tree asks the user about a set file it cannot write.
    void setSession(Session *session);
    // The local backup view the window edits the set of; it tells the
    // daemon of a saved set.
    void setLocalViewController(OVViewController *controller);
    QPushButton *saveButton() const { return mSaveButton; }
    QPushButton *CancelButton() const { return mCancelButton; }

    void themeChanged() { setupButtonUI(); }
    void setupButtonUI();
    void saveChanges();
    void cancelChanges();
    // sender: false when the window is closed by the program, which only
    // closes it.
    void closebuttonPressed(bool sender = true);
    void dismissSaveChanges();

    // BackupSetOwner
    BackupSetOwnerKind ownerKind() const override { return BackupSetOwnerKind::LocalBackupSetWindow; }
    void BackupSetSavedAtPath(const QString &path) override;

signals:
    // The local backup view reads its set again.
    void readBackupSetFromFileRequested();
    void saveChangesBoxHiddenRequested(bool hidden);

private:
    // The daemon sends still go through the local view's main controller.
    Session *session() const;
    void closeWindow();
    // The size list of the set; nothing when it is missing or unreadable.
    std::optional<QVariantMap> savedSizeList(const QString &path) const;
    // The rest of Save once the set's files are on disk (or failed).
    void changesSaved(bool written, const QString &sizesPath, const std::optional<QVariantMap> &before);
    // File 23 back over file 22 in one rename; without file 23 the set
    // stays as it is.
    void putBackOpeningSet();

    std::unique_ptr<FileSystemController> mOwnTree;
    FileSystemController *mLocalFileSysController = nullptr;
    QPointer<OVViewController> localViewCtrller;
    QPointer<QDialog> mWindow;
    QPointer<BackupSetOutlineView> mOutline;
    QPointer<QPushButton> mSaveButton;
    QPointer<QPushButton> mCancelButton;
    QPointer<QLabel> changeBackupsetWindowIcon;
    QPointer<QLabel> headerText;
    bool mTreeAwake = false;
};
