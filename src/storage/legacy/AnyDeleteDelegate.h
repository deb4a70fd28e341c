#pragma once

#include "storage/legacy/RSyncDeleteControllerDelegateProtocol.h"
#include "storage/legacy/W2AccountProvider.h"
#include "storage/operations/ZarnDeleteControllerDelegateProtocol.h"

#include <QString>
#include <QVariantList>

// The delegate of whichever delete controller the account uses (the
// storage service's or a legacy account's): a start and the one ending of
// either reach the same handler. The item reports differ by controller and
// stay with the owner, as does which variant of the legacy scripts it uses.
class AnyDeleteDelegate : public ZarnDeleteControllerDelegateProtocol,
                          public RSyncDeleteControllerDelegateProtocol,
                          public W2AccountProvider {
public:
    void deleteDidStart(ZarnDeleteController *) final { deleteStarted(); }
    void deleteDidFinishSuccessfully(ZarnDeleteController *) final { deleteFinished(); }
    void deleteDidFailWithError(const QString &error, ZarnDeleteController *) final { deleteFailed(error); }
    void deleteDidCancel(ZarnDeleteController *) final { deleteCancelled(); }

    W2AccountProvider *mainController() const final { return const_cast<AnyDeleteDelegate *>(this); }
    void deleteDidStart(RSyncDeleteController *) final { deleteStarted(); }
    void deleteDidFinishSuccessfully(RSyncDeleteController *) final { deleteFinished(); }
    void deleteDidFailWithError(const QString &error, RSyncDeleteController *) final { deleteFailed(error); }
    void deleteDidCancel(RSyncDeleteController *) final { deleteCancelled(); }

protected:
    // Once per utility run of the storage service's controller, once per legacy delete.
    virtual void deleteStarted() = 0;
    virtual void deleteFinished() = 0;
    virtual void deleteFailed(const QString &error) = 0;
    virtual void deleteCancelled() = 0;
};
