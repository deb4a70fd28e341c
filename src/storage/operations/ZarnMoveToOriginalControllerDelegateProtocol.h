#pragma once

#include <QString>
#include <QVariantMap>

class ZarnMoveToOriginalController;

// The trash views' side of ZarnMoveToOriginalController. Each start ends in
// exactly one of the three calls, on the thread that started it. On a
// deduplicated account the device of the trash shown comes from the
// delegate's RemoteOperationView side (mRestoreDeviceId).
class ZarnMoveToOriginalControllerDelegateProtocol {
public:
    virtual ~ZarnMoveToOriginalControllerDelegateProtocol() = default;

    // One entry per moved item: "<op><record number>" -> the moved path.
    virtual void MoveToOriginalFinishSuccessfullyWithOutput(ZarnMoveToOriginalController *controller,
                                                            const QVariantMap &output) = 0;
    virtual void MoveToOriginalDidFailWithError(const QString &error, ZarnMoveToOriginalController *controller)
    {
        Q_UNUSED(error);
        Q_UNUSED(controller);
    }
    virtual void MoveToOriginalDidCancel(ZarnMoveToOriginalController *controller) { Q_UNUSED(controller); }
};
