#pragma once

#include <QString>
#include <QVariantMap>

class CGIQuotaController;

// The quota display's side of CGIQuotaController.
class CGIQuotaControllerDelegate {
public:
    virtual ~CGIQuotaControllerDelegate() = default;
    // "totalquota" and "usedquota", byte counts as the reply gives them.
    virtual void CGIQuotaCalculationDidFinishSuccessfullyWithOutput(const QVariantMap &output) = 0;
    // error is "EmailValidationFailure".
    virtual void CGIQuotaCalculationDidFailWithError(const QString &error, CGIQuotaController *controller) = 0;
};
