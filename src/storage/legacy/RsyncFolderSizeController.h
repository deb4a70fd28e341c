#pragma once

#include "foundation/core/DelegatePointer.h"
#include "foundation/net/ProxyController.h"

#include <QString>
#include <QVariantMap>

#include <optional>

class RsyncFolderSizeControllerDelegateProtocol;
struct URLRequest;

// Asks the legacy size script for the size of one folder. The request
// blocks its caller (the restore view runs it on a worker thread); the
// answer reaches the delegate on the main thread.
class RsyncFolderSizeController {
public:
    RsyncFolderSizeController();

    void setExecutorPath(const QString &path) { mOVSExecutorPath = path; }
    void setDelegate(RsyncFolderSizeControllerDelegateProtocol *delegate);
    void setFilePath(const QString &path);
    QString filePath() const { return mFilePath; }
    void setProxyObjectWithSettingsFile(const QString &path);

    void startFolderSizeCalculation();

    // The main and retry requests for the current path.
    QPair<URLRequest, URLRequest> folderSizeRequests() const;
    // "fileSize" of the reply, or nothing for a reply without a blank or
    // whose first word is not a byte count.
    static std::optional<QVariantMap> parseReply(const QString &reply);

private:
    RsyncFolderSizeControllerDelegateProtocol *delegate() const { return mDelegateObj.get(); }

    ProxyController mProxyObject;
    QString mOVSExecutorPath;
    DelegatePointer<RsyncFolderSizeControllerDelegateProtocol> mDelegateObj;
    QString mFilePath;
};
