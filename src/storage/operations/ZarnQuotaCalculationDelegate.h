#pragma once

#include <QString>
#include <QVariantMap>

class ZarnQuotaCalculation;

// The quota display's side of ZarnQuotaCalculation. Each calculateQuota
// ends in exactly one of these calls, on the thread that started it.
class ZarnQuotaCalculationDelegate {
public:
    virtual ~ZarnQuotaCalculationDelegate() = default;

    // "totalquota" and "usedquota", byte counts as the reply gives them.
    virtual void ZarnRestQuotaCalculationDidFinishSuccessfullyWithOutput(const QVariantMap &output) = 0;
    // error is "EmailValidationFailure".
    virtual void ZarnRestQuotaCalculationDidFailWithError(const QString &error, ZarnQuotaCalculation *controller) = 0;
    virtual void ZarnRestQuotaCalculationDidCancel(ZarnQuotaCalculation *controller) { Q_UNUSED(controller); }
};
