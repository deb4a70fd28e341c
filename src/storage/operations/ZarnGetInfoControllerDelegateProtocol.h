#pragma once

#include <QString>
#include <QVariantMap>

class ZarnGetInfoController;

// The file-information panel's side of ZarnGetInfoController. Each request
// ends in exactly one of these calls, on the main thread: a server request
// in the first two (or the cancel), a drive request in the two folder-size
// style calls (or the cancel), so that one delegate can also serve
// ZarnFolderSizeController.
class ZarnGetInfoControllerDelegateProtocol {
public:
    virtual ~ZarnGetInfoControllerDelegateProtocol() = default;

    // Any of "CreationTime", "ModificationTime", "AccessTime", "FileSize",
    // "FileCount", texts as the utility wrote them.
    virtual void didFetchPropertiesForPath(const QVariantMap &properties, const QString &path) = 0;
    virtual void unableToFetchPropertiesforFileWithError(const QString &path, const QString &error) = 0;
    // The drive database's dictionary ("fileSize" and "lastModifiedDate" of
    // a file, or a folder's "fileSize" and "FileCount").
    virtual void FolderSizeCalculationDidFinishSuccessfullyWithOutput(ZarnGetInfoController *controller,
                                                                      const QVariantMap &output) = 0;
    virtual void FolderSizeCalculationDidFailWithError(const QString &error, ZarnGetInfoController *controller) = 0;
    virtual void getInfoDidCancel(ZarnGetInfoController *controller) { Q_UNUSED(controller); }
};
