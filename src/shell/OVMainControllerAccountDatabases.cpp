// The account's databases at sign-in: the listing database left without a
// key (the daemon and the monitor read it plain), and new writer queues for
// the listing and the local-drive databases.

#include "shell/OVMainController.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/User.h"
#include "platform/FileModes.h"
#include "session/SessionValues.h"
#include "storage/sqlcipher/LocalOVDatabaseWrapper.h"
#include "storage/sqlcipher/LocalOrvaneDBManager.h"
#include "storage/sqlcipher/OrvaneDBManager.h"
#include "storage/sqlcipher/SqlCipherDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QByteArray kPlainHeader("SQLite format 3");

// The drive path that application file 6 names; empty when none.
QString destinationDrive()
{
    QFile file(SessionValues::applicationFile(ApplicationFile::DestinationDrivePath));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

} // namespace

QString OVMainController::listingDatabasePath() const
{
    User *user = User::sharedUser();
    const QString name = user->isZarnUser() ? user->UserName() : user->LoggedUserName();
    if (name.isEmpty())
        return QString();
    return QDir(SessionValues::applicationFile(ApplicationFile::LDBFolder)).filePath(name + QStringLiteral(".hc"));
}

bool OVMainController::removeListingDatabaseKey()
{
    const QString path = listingDatabasePath();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(kPlainHeader.size());
    file.close();
    if (head.isEmpty() || head == kPlainHeader)
        return false;
    SqlCipherDatabase database(path);
    // A file that cannot be read with the key stays as it is.
    if (!database.open() || !database.goodConnection()) {
        SessionValues::trace(QStringLiteral("The listing database could not be opened: %1")
                                 .arg(database.lastErrorMessage()));
        return false;
    }
    const bool removed = database.removeKey();
    database.close();
    if (!removed) {
        SessionValues::trace(QStringLiteral("The listing database kept its key: %1").arg(database.lastErrorMessage()));
        return false;
    }
    // Plain now, so only its owner may read it.
    platform::FileModes::apply(path, platform::FileAccess::Secret);
    return true;
}

void OVMainController::retireDBManager(DBManagerWorker *manager)
{
    if (!manager)
        return;
    // It reports to us once its queue is written; didDBOperationStoped
    // releases it then.
    manager->setParent(this);
    mRetiredDBManagers.append(manager);
    manager->stopDBOperation();
}

void OVMainController::renewListingDBManager()
{
    DBManagerWorker *previous = mDBManager.data();
    mDBManager = nullptr;
    retireDBManager(previous);
    auto *manager = new OrvaneDBManager(this);
    manager->setMainController(this);
    // Told when its worker ends, so that it goes once retired and written.
    manager->setDelegate(this);
    mDBManager = manager;
}

void OVMainController::renewLocalDBManager()
{
    DBManagerWorker *previous = mLocalDBManager.data();
    mLocalDBManager = nullptr;
    retireDBManager(previous);
    const QString drive = destinationDrive();
    if (drive.isEmpty() || !QFileInfo::exists(drive))
        return;
    LocalOVDatabaseWrapper wrapper;
    QString error;
    if (!wrapper.initializeDatabaseAtPathMainDBNameListingCGIError(
            SessionValues::applicationFile(ApplicationFile::LDBLocalFolder), User::sharedUser()->UserName(), 1,
            &error))
        SessionValues::trace(QStringLiteral("The local database could not be prepared: %1").arg(error));
    auto *manager = new LocalOrvaneDBManager(this);
    manager->setMainController(this);
    manager->setDelegate(this);
    mLocalDBManager = manager;
}
