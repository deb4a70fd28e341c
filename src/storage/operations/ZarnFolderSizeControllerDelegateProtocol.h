#pragma once

#include <QString>
#include <QVariantMap>

class ZarnFolderSizeController;

// The restore, restore-set and local backup views' side of
// ZarnFolderSizeController. Each start ends in exactly one of these calls,
// on the main thread. A server query that the utility refused still ends in
// the success call, with an error code in "fileSize":
//   "-1" any other error, "-2" account under maintenance, "-3" account
//   cancelled, "-4" device missing or deleted, "-5" encryption verification
//   failed.
// On a deduplicated account the device of a server query comes from the
// delegate's RemoteOperationView side (mRestoreDeviceId).
class ZarnFolderSizeControllerDelegateProtocol {
public:
    virtual ~ZarnFolderSizeControllerDelegateProtocol() = default;

    // Server: "fileSize" (bytes or an error code) and "FileCount"; drive:
    // the database's "Status", "fileSize" and "FileCount"; Wi-Fi structure:
    // "fileSize", "FileCount", "Status".
    virtual void FolderSizeCalculationDidFinishSuccessfullyWithOutput(ZarnFolderSizeController *controller,
                                                                      const QVariantMap &output) = 0;
    // A drive query that failed, or a server answer without any size.
    virtual void FolderSizeCalculationDidFailWithError(const QString &error, ZarnFolderSizeController *controller) = 0;
    virtual void FolderSizeCalculationDidCancel(ZarnFolderSizeController *controller) { Q_UNUSED(controller); }
};
