#pragma once

#include "ui/OVViewController.h"

#include <QPointer>

#include "restore/RestoresetViewController.h"
#include "restore/VersionViewController.h"

class searchViewDelegateProtocol;

// The trash of deduplicated and new-database accounts, browsed per device.
class TrashDeduplicationViewController : public OVViewController {
    Q_OBJECT
public:
    explicit TrashDeduplicationViewController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("TrashDeduplicationView"), parent) {}

    // Sign-in and account set-up.
    virtual void initializers() {}
    virtual void initializersAfterDisconnect() {}
    virtual void resetView() {}

    void setDelegate(searchViewDelegateProtocol *delegate) { mDelegate = delegate; }
    void setRestoresetViewController(RestoresetViewController *controller) { mRestoresetViewController = controller; }
    void setVersionView(VersionViewController *controller) { mVersionView = controller; }
    VersionViewController *versionView() const { return mVersionView; }

    virtual void setMRestoreDeviceId(const QString &value) { mRestoreDeviceId = value; }
    QString mRestoreDeviceIdValue() const { return mRestoreDeviceId; }
    virtual void setMRestoreNickName(const QString &value) { mRestoreNickName = value; }
    QString mRestoreNickNameValue() const { return mRestoreNickName; }
    virtual void displayTrashDedupView() { mShown = true; }
    bool isShown() const { return mShown; }

    virtual void showProgressView() {}
    virtual void toggleProgressView(bool hidden) { Q_UNUSED(hidden); }
    virtual void removeProgressView() {}
    // An abandoned restore of its tree.
    virtual void resetDedupTrashUI() { emit restoreEnded(QStringLiteral("reset"), QVariant()); }
    // How a restore it started ended; the restore view tells it. The
    // search and trash views act on it; until then each end is announced.
    virtual void operationDidFinishSuccessfully(const QVariantMap &message)
    {
        emit restoreEnded(QStringLiteral("success"), message);
    }
    virtual void operationDidFailWithError(const QString &error, const QVariantMap &message)
    {
        Q_UNUSED(message);
        emit restoreEnded(QStringLiteral("failure"), error);
    }
    virtual void operationDidCancel(const QVariant &object) { emit restoreEnded(QStringLiteral("cancel"), object); }
signals:
    void restoreEnded(const QString &how, const QVariant &detail);

private:
    searchViewDelegateProtocol *mDelegate = nullptr;
    QPointer<RestoresetViewController> mRestoresetViewController;
    QPointer<VersionViewController> mVersionView;
    QString mRestoreDeviceId;
    QString mRestoreNickName;
    bool mShown = false;
};
