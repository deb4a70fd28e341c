#pragma once

#include <QString>
#include <QVariantMap>

class ZarnQuotaController;

// The quota display's side of ZarnQuotaController. Each runCalQuota ends in
// exactly one of these calls (after the controller's own reruns), on the
// thread that started it.
class ZarnQuotaControllerDelegateProtocol {
public:
    virtual ~ZarnQuotaControllerDelegateProtocol() = default;

    // "totalquota", "usedquota" and "filecount": texts as the utility wrote
    // them, "" for a figure no line carried.
    virtual void ZarnQuotaCalculationDidFinishSuccessfullyWithOutput(ZarnQuotaController *controller,
                                                                     const QVariantMap &output) = 0;
    // A message, or a null text when there is none to show.
    virtual void ZarnQuotaCalculationDidFailWithError(const QString &message, ZarnQuotaController *controller) = 0;
    virtual void ZarnQuotaCalculationDidCancel(ZarnQuotaController *controller) { Q_UNUSED(controller); }
};
