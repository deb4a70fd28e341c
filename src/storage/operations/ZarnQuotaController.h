#pragma once

#include "storage/operations/ZarnUtilityOperation.h"

#include "foundation/core/DelegatePointer.h"

#include <QVariantMap>

class ZarnQuotaControllerDelegateProtocol;

// Asks the transfer utility for the account's quota: the live query, or the
// figures of the account's quota file ("FromFile"). A failed run is rerun
// as a live query, up to four runs in all.
class ZarnQuotaController : public ZarnUtilityOperation {
    Q_OBJECT
public:
    static constexpr int kRetryLimit = 2;

    explicit ZarnQuotaController(QObject *parent = nullptr);
    ~ZarnQuotaController() override;

    // Not owned; a deleted QObject delegate is not called.
    void setDelegate(ZarnQuotaControllerDelegateProtocol *delegate);
    QString mCommandType() const { return mCommandTypeValue; }
    void setCommandType(const QString &type) { mCommandTypeValue = type; }
    long quotaRetryCount() const { return mQuotaRetryCount; }
    void setQuotaRetryCount(long count) { mQuotaRetryCount = count; }

    void runCalQuota();
    bool calculateQuotaFromFile();
    bool calculateQuotaWithError();
    void zarnTaskFinished(OVCommandExcecuter *runner) override;

    // A run failed: an error marker in either text, or only the greeting.
    static bool isFailedRun(const QString &output, const QString &error);
    // The figures of an output; the used quota cut at its first blank when
    // read from the quota file.
    static QVariantMap quotaFromOutput(const QString &output, bool fromFile);
    // Whether the answer gave at least one of the figures.
    static bool hasFigure(const QVariantMap &quota);

private:
    ZarnQuotaControllerDelegateProtocol *delegate() const { return mDelegateObj.get(); }
    void runQuery(int operationType);
    void finishWithFailure(const QString &message);

    DelegatePointer<ZarnQuotaControllerDelegateProtocol> mDelegateObj;
    QString mCommandTypeValue;
    long mQuotaRetryCount = 0;
};
