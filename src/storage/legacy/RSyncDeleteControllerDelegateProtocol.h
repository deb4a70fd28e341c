#pragma once

#include <QString>
#include <QVariantList>

class RSyncDeleteController;
class W2AccountProvider;

// The owner of a legacy delete (the restore view). A start ends in exactly
// one of deleteDidFinishSuccessfully, deleteDidFailWithError or
// deleteDidCancel.
class RSyncDeleteControllerDelegateProtocol {
public:
    virtual ~RSyncDeleteControllerDelegateProtocol() = default;

    // Chooses the script variant.
    virtual W2AccountProvider *mainController() const = 0;
    virtual void deleteDidStart(RSyncDeleteController *controller) { Q_UNUSED(controller); }
    // The items one reply reports deleted: {"FilePath", "FileType" "File" or "Folder"}.
    virtual void deleteDidReceiveData(const QVariantList &items) { Q_UNUSED(items); }
    virtual void deleteDidFinishSuccessfully(RSyncDeleteController *controller) { Q_UNUSED(controller); }
    virtual void deleteDidFailWithError(const QString &error, RSyncDeleteController *controller)
    {
        Q_UNUSED(error);
        Q_UNUSED(controller);
    }
    virtual void deleteDidCancel(RSyncDeleteController *controller) { Q_UNUSED(controller); }
};
