/*
 * Forwards record changes to one LocalOVDatabaseWrapper and, apart from that, merges finished
 * temporaries into a user's master. Initialising makes a temporary whose transaction is already
 * open; records go into it, commitTransaction stores them, and unInitializeDatabase closes the
 * file and drops the wrapper, which the next initialise makes anew. The merge uses wrappers of its
 * own, so the temporary being written is not disturbed.
 */
#include "storage/sqlcipher/DataBaseWrapper.h"

#include "storage/sqlcipher/LocalDatabaseSupport.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"

#include <QFileInfo>

DataBaseWrapper::DataBaseWrapper() : FlEnumDatabaseInterface(std::make_unique<LocalOVDatabaseWrapper>()) {}

DataBaseWrapper::~DataBaseWrapper() = default;

bool DataBaseWrapper::initializewithDatabaseUser(const QString &folder, const QString &)
{
    if (!FlEnumDatabaseInterface)
        FlEnumDatabaseInterface = std::make_unique<LocalOVDatabaseWrapper>();
    mBackupsetFileCount = 0;
    // The empty name and mode 0 ask for a new temporary. The user plays no part until
    // updateMasterDataBaseUser picks the master.
    return FlEnumDatabaseInterface->initializeDatabaseAtPathMainDBNameListingCGIError(folder, QString(), 0, nullptr);
}

void DataBaseWrapper::unInitializeDatabase()
{
    if (FlEnumDatabaseInterface)
        FlEnumDatabaseInterface->unInitializeDatabase();
    FlEnumDatabaseInterface.reset();
}

void DataBaseWrapper::beginTransaction()
{
    if (FlEnumDatabaseInterface)
        FlEnumDatabaseInterface->beginTransaction();
}

void DataBaseWrapper::commitTransaction()
{
    if (FlEnumDatabaseInterface)
        FlEnumDatabaseInterface->commitTransaction();
}

bool DataBaseWrapper::deleteRecord(const QString &path)
{
    return FlEnumDatabaseInterface
        && FlEnumDatabaseInterface->deleteRecordShouldEncryptListingCGIError(path, false, 0, nullptr);
}

bool DataBaseWrapper::insert(const QVariantList &values)
{
    return values.size() == 11 && FlEnumDatabaseInterface
        && FlEnumDatabaseInterface->insertRecordShouldEncryptListingCGIError(values, false, 0, nullptr);
}

bool DataBaseWrapper::update(const QVariantList &values)
{
    return values.size() == 11 && FlEnumDatabaseInterface
        && FlEnumDatabaseInterface->updateRecordShouldEncryptListingCGIError(values, false, 0, nullptr);
}

bool DataBaseWrapper::rename(const QVariantList &values)
{
    return values.size() == 11 && FlEnumDatabaseInterface
        && FlEnumDatabaseInterface->renameRecordShouldEncryptListingCGIError(values, false, 0, nullptr);
}

bool DataBaseWrapper::updateMasterDataBaseUser(const QString &folder, const QString &user)
{
    QMutexLocker locker(&mLock);
    // The merge joins folder and user without a separator, so "/x" must become "/x/" to reach
    // "/x/joe.hcenc".
    const QString base = folder.endsWith(u'/') ? folder : folder + u'/';
    bool merged = false;
    // Oldest first, so that a later change row wins over an earlier one.
    for (const QString &temporary : LocalDatabaseSupport::completeTemporaries(base, false)) {
        LocalOVDatabaseWrapper wrapper;
        if (wrapper.mergeDatabaseMasterDBPathMainDBNameError(temporary, base, user, nullptr)) {
            merged = true;
            // Removed only after its merge was committed; a temporary that failed stays in the
            // folder for the next call.
            wrapper.removeDataBaseAtPath(temporary);
        }
    }
    return merged;
}

QString DataBaseWrapper::ldbMacPathForString(const QString &text)
{
    if (text.isEmpty())
        return QStringLiteral("");
    QString path = text;
    path.replace(u'\\', u'/');
    // Drops the drive letter and colon: "C:\a\b" becomes "C:/a/b", then "/a/b". Two characters or
    // fewer leave nothing.
    return path.size() > 2 ? path.mid(2) : QStringLiteral("");
}

QString DataBaseWrapper::ldbWindowsPathWithStringForBackup(const QString &text, bool)
{
    if (text.isNull())
        return QStringLiteral("");
    QString path = text;
    path.replace(u'/', u'\\');
    // Doubled quotes let the text stand inside an SQL string literal: "/it's" ends as "\\it''s".
    path.replace(QStringLiteral("'"), QStringLiteral("''"));
    return u'\\' + path;
}
