#pragma once

#include <QMutex>
#include <QString>
#include <QVariantList>

#include <memory>

class LocalOVDatabaseWrapper;

// A thin facade over one drive-database wrapper: locks around it, and the
// merge of every complete temporary of a database folder into its master.
class DataBaseWrapper {
public:
    DataBaseWrapper();
    ~DataBaseWrapper();
    DataBaseWrapper(const DataBaseWrapper &) = delete;
    DataBaseWrapper &operator=(const DataBaseWrapper &) = delete;

    bool initializewithDatabaseUser(const QString &folder, const QString &user);
    void unInitializeDatabase();
    void beginTransaction();
    void commitTransaction();
    bool deleteRecord(const QString &path);
    // Rows of eleven values; the drive temporaries take twelve, so these
    // answer NO as the wrapper does.
    bool insert(const QVariantList &values);
    bool update(const QVariantList &values);
    bool rename(const QVariantList &values);
    // Merges the folder's complete temporaries, oldest first; true when at
    // least one was merged.
    bool updateMasterDataBaseUser(const QString &folder, const QString &user);

    static QString ldbMacPathForString(const QString &text);
    static QString ldbWindowsPathWithStringForBackup(const QString &text, bool forBackup);

    qint64 backupsetFileCount() const { return mBackupsetFileCount; }

private:
    std::unique_ptr<LocalOVDatabaseWrapper> FlEnumDatabaseInterface;
    qint64 mBackupsetFileCount = 0;
    QMutex mLock;
    QMutex mRDDBLock;
};
