#pragma once

#include "ui/OVViewController.h"

#include <QPointer>

#include "restore/VersionViewController.h"

class searchViewDelegateProtocol;

// The trash of standard accounts.
class TrashViewController : public OVViewController {
    Q_OBJECT
public:
    explicit TrashViewController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("TrashView"), parent) {}

    // Sign-in and account set-up.
    virtual void initializers() {}
    virtual void initializersAfterDisconnect() {}

    void setDelegate(searchViewDelegateProtocol *delegate) { mDelegate = delegate; }
    void setVersionView(VersionViewController *controller) { mVersionView = controller; }

    virtual void searchforPathWithRoot(const QString &path, const QString &root)
    {
        mSearchedPath = path;
        mSearchedRoot = root;
    }
    QString searchedPath() const { return mSearchedPath; }
    QString searchedRoot() const { return mSearchedRoot; }

    virtual void showProgressView() {}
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
    // Stops the running deletion (a sign-out).
    virtual void cancelDelete() {}
signals:
    void restoreEnded(const QString &how, const QVariant &detail);

private:
    searchViewDelegateProtocol *mDelegate = nullptr;
    QPointer<VersionViewController> mVersionView;
    QString mSearchedPath;
    QString mSearchedRoot;
};
