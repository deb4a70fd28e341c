/*
 * Deletes a batch of server items with one utility run: start writes the accepted items to a list
 * file, and fireDeleteProcessForEngine builds the options and launches the run over it. The run
 * type and the extra options depend on whether the items come from the trash. If the list cannot
 * be written, the job fails before the delegate has heard deleteDidStart.
 */
#include "storage/operations/ZarnServerDeleteJob.h"

#include "storage/operations/RemoteOperationView.h"
#include "storage/operations/ZarnDeleteControllerDelegateProtocol.h"
#include "storage/sqlcipher/StorageTrace.h"
#include "storage/utility/OVCommandExcecuter.h"

#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/HCUtilityAccount.h"
#include "platform/PropertyList.h"

#include <QFileInfo>

namespace {
enum DeleteType { ServerDelete = 21, TrashDelete = 22 };
}

ZarnServerDeleteJob::ZarnServerDeleteJob(const Setup &setup, bool fromTrash)
    : ZarnDeleteJob(setup), mFromTrash(fromTrash)
{
}

QStringList ZarnServerDeleteJob::traced(const QStringList &items)
{
    StorageTrace::appInterface(QStringLiteral("Deleted files added: %1").arg(items.size()), true);
    return items;
}

void ZarnServerDeleteJob::start(const QStringList &items)
{
    if (!beginJob(false))
        return;
    // The trace counts the items as passed in, before acceptedItems sees them, so its number need
    // not match the list file.
    const QStringList list = acceptedItems(traced(items));
    const QString listPath = workFile(QStringLiteral("DeleteFiles.txt"));
    if (!writeList(listPath, list)) {
        failLater();
        return;
    }
    fireDeleteProcessForEngine(listPath);
}

void ZarnServerDeleteJob::fireDeleteProcessForEngine(const QString &listPath)
{
    QVariantMap options{{QStringLiteral("proxyargument"), mProxyObject.proxyArgument()},
                        {QStringLiteral("filesfrom"), listPath}};
    if (HCUtility::isDedupServer())
        if (RemoteOperationView *view = remoteOperationViewOf(delegate()))
            options.insert(QStringLiteral("deviceid"), view->mRestoreDeviceId());
    // A trash delete keeps this type and skips the block below, so it carries neither poratbleDest
    // nor a device id from the device file.
    int type = TrashDelete;
    if (!mFromTrash) {
        type = ServerDelete;
        options.insert(QStringLiteral("poratbleDest"), destinationPath());
        const QString deviceFile =
            OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::DeviceInfoPath);
        // QVariantMap::insert replaces an existing key, so an id from the device file wins over
        // the one the view supplied above.
        if (usesDeviceFile() && QFileInfo::exists(deviceFile))
            options.insert(QStringLiteral("deviceid"),
                           platform::PropertyList::readDictionary(deviceFile).value(QStringLiteral("device_id")));
    }
    const QStringList arguments =
        OVSupportFileManager::ovFileManager()->getArgumentsForOperationTypeIsRetryWithObjectShouldAddPrivateKeyArg(
            type, false, options, true);
    if (ZarnDeleteControllerDelegateProtocol *d = delegate())
        d->deleteDidStart(controller());
    runDelete(arguments, listPath, true);
}
