#pragma once

#include "ui/OVViewController.h"

#include <QLabel>
#include <QPointer>

#include "restore/VersionViewController.h"

class searchViewDelegateProtocol;

// Search in the account or on the local backup drive.
class SearchViewController : public OVViewController {
    Q_OBJECT
public:
    explicit SearchViewController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("SearchView"), parent) {}

    // Sign-in and account set-up.
    virtual void initializers() {}
    virtual void initializersAfterDisconnect() {}
    // Stops the running search (a sign-out).
    virtual void cancelSearch() {}

    void setDelegate(searchViewDelegateProtocol *delegate) { mDelegate = delegate; }
    void setVersionView(VersionViewController *controller) { mVersionView = controller; }

    virtual void setIsLocalSearch(bool value) { mIsLocalSearch = value; }
    bool isLocalSearch() const { return mIsLocalSearch; }
    virtual void setMRestoreDeviceId(const QString &value) { mRestoreDeviceId = value; }
    QString mRestoreDeviceIdValue() const { return mRestoreDeviceId; }
    virtual void setMRestoreNickName(const QString &value) { mRestoreNickName = value; }
    QString mRestoreNickNameValue() const { return mRestoreNickName; }
    virtual void setIsSnapShot(bool value) { mIsSnapShot = value; }
    bool isSnapShot() const { return mIsSnapShot; }
    virtual void setMIsGlobalSearch(bool value) { mIsGlobalSearchFlag = value; }
    bool mIsGlobalSearch() const { return mIsGlobalSearchFlag; }
    virtual void setContextualMenuLocalSearchFlag(bool value) { mContextualMenuLocalSearchFlag = value; }
    bool contextualMenuLocalSearchFlag() const { return mContextualMenuLocalSearchFlag; }
    virtual void hideVersionColumnForLocalSearch() {}
    virtual void searchforPathWithRoot(const QString &path, const QString &root)
    {
        mSearchedPath = path;
        mSearchedRoot = root;
    }
    QString searchedPath() const { return mSearchedPath; }
    QString searchedRoot() const { return mSearchedRoot; }

    virtual void showProgressView() {}
    virtual void removeProgressView() {}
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

    // The searched location: "[Location: ...]".
    QLabel *mBackupPathLabel() { return &mBackupPathLabelField; }
signals:
    void restoreEnded(const QString &how, const QVariant &detail);

private:
    QLabel mBackupPathLabelField;
    searchViewDelegateProtocol *mDelegate = nullptr;
    QPointer<VersionViewController> mVersionView;
    QString mRestoreDeviceId;
    QString mRestoreNickName;
    QString mSearchedPath;
    QString mSearchedRoot;
    bool mIsLocalSearch = false;
    bool mIsSnapShot = false;
    bool mIsGlobalSearchFlag = false;
    bool mContextualMenuLocalSearchFlag = false;
};
