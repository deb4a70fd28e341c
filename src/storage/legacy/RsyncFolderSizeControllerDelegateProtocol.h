#pragma once

#include "storage/legacy/W2AccountProvider.h"

#include <QString>
#include <QVariantMap>

class RsyncFolderSizeController;

// The owner of a legacy folder-size request. Each start ends in exactly one
// of the two calls, delivered on the main thread.
class RsyncFolderSizeControllerDelegateProtocol : public W2AccountProvider {
public:
    // {"fileSize": the size in bytes, as text}.
    virtual void FolderSizeCalculationDidFinishSuccessfullyWithOutput(RsyncFolderSizeController *controller,
                                                                      const QVariantMap &output) = 0;
    virtual void FolderSizeCalculationDidFailWithError(const QString &error, RsyncFolderSizeController *controller) = 0;
};
