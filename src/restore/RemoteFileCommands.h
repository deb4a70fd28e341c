#pragma once

#include "foundation/net/ScriptURLConnectionDelegate.h"
#include "restore/RemoteFileCommandLog.h"
#include "storage/legacy/AnyDeleteDelegate.h"
#include "storage/operations/OVRenameControllerDelegate.h"
#include "storage/operations/RemoteOperationView.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <memory>

class RemoteViewController;
class ScriptURLConnection;

// The restore view's side of its delete, rename and share requests: the
// state they keep between callbacks, and the delegate the controllers call,
// which hands every callback to the view's member of the same name.
class RemoteFileCommands : public QObject,
                           public AnyDeleteDelegate,
                           public RemoteOperationView,
                           public OVRenameControllerDelegate,
                           public ScriptURLConnectionDelegate {
    Q_OBJECT
public:
    explicit RemoteFileCommands(RemoteViewController *view);

    // --- Deleting
    // The shared delete controller runs for this view (from its start to
    // its end).
    bool deleteRunning = false;
    // The deletion started with the Delete button runs on a drive.
    bool isLocalOperationInProgress = false;
    quint64 totalDeleteFileCount = 0;
    // Paths reported deleted, "/" in front; by first component on
    // standard storage-service accounts.
    QStringList deletedContents;
    QVariantMap deletedContentsDictionary;
    bool shouldDisplayDedupTrashRfreshGuide = false;
    std::unique_ptr<RemoteFileCommandLog> deleteLog;

    // --- Renaming
    QSet<QString> renameItems;
    // Each running rename's original paths, which leave renameItems when it
    // ends however it ends.
    QHash<OVRenameController *, QStringList> renameOriginals;
    bool isRenameSuccessFul = false;
    std::unique_ptr<RemoteFileCommandLog> renameLog;

    // --- Sharing
    QPointer<ScriptURLConnection> getAccessTokenConnection;

    // AnyDeleteDelegate: the item reports of either controller
    void deleteDidReceiveData(const QString &itemPath) override;
    void deleteDidReceiveErrors(const QString &itemPath) override;
    bool isW2Account() const override;
    void deleteDidReceiveData(const QVariantList &items) override;
    // RemoteOperationView
    QString mRestoreDeviceId() const override;
    void shouldAddFolderToDelete(const QString &folderPath) override;
    // OVRenameControllerDelegate
    void renameDidStart(OVRenameController *controller) override;
    void renameDidReceiveDataNewPath(const QString &oldPath, const QString &newPath) override;
    void renameDidReceiveErrorsForOldPathToNewPathForObj(const QString &error, const QString &oldPath,
                                                         const QString &newPath, OVRenameController *controller) override;
    void renameDidFailWithError(const QString &error, OVRenameController *controller) override;
    void renameDidFailWithError(const QString &error, OVRenameController *controller, const QString &firstLine) override;
    void renameDidFinishSuccessfully(OVRenameController *controller) override;
    void renameDiDFinish(OVRenameController *controller) override;
    // ScriptURLConnectionDelegate
    void ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection) override;
    void connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *connection) override;

protected:
    // AnyDeleteDelegate: a start and the one ending of either controller
    void deleteStarted() override;
    void deleteFinished() override;
    void deleteFailed(const QString &error) override;
    void deleteCancelled() override;

private:
    QPointer<RemoteViewController> mView;
};
