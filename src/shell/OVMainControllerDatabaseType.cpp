// Which database the account's server keeps (it decides the trash view), and
// whether deduplication is on (recorded for the daemon and announced to it).

#include "shell/OVMainController.h"

#include "session/DeduplicationState.h"
#include "session/DeviceArguments.h"
#include "account/DeviceUtilityRun.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/PropertyList.h"
#include "restore/RemoteViewController.h"
#include "restore/TrashDeduplicationViewController.h"
#include "restore/VersionViewController.h"
#include "shell/OVTabViewController.h"
#include "session/SessionValues.h"
#include "storage/utility/RIDUZAParser.h"
#include "storage/utility/RIDUZAParserDictionaryData.h"

#include <QFile>
#include <QFileInfo>

namespace {

using SessionValues::trace;

// The utility's operation that reports the server's database type.
const int kDatabaseTypeOperation = 2;
// The output columns of that answer.
const int kDatabaseTypeColumns = 5;

void daemonTrace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logDaemonTraceFlush(text, true);
}

// A file that cannot be opened and one holding only white space both give an empty string, which
// the caller takes as "no override". The text is trimmed, so "1" followed by a line break still
// compares equal to "1".
QString overrideText(const QString &userName)
{
    QFile file(SessionValues::keyPath(QStringLiteral("DedupFlowOverridePath"), userName));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString();
}

} // namespace

// The query runs asynchronously and its handler does the rest. The flag is cleared first, so until
// an answer arrives the account counts as having the old database.
void OVMainController::fetchServerDBTypeForZarnUserWithDetails(const QVariant &details)
{
    Q_UNUSED(details);
    User::sharedUser()->setIsNewDBZarnUser(false);
    // Each call takes a new serial, and its handler keeps a copy. If call 4 is still running when
    // call 5 starts, the answer to call 4 finds the member at 5 and is dropped. The user name is
    // compared as well, because the account can change without another call here.
    const quint64 serial = ++mSessionSerial;
    const QString userName = User::sharedUser()->UserName();
    DeviceUtilityRun::start(this, DeviceArguments::forOperationType(kDatabaseTypeOperation),
                            [this, serial, userName](const DeviceUtilityRun::Result &result) {
                                if (serial != mSessionSerial || userName != User::sharedUser()->UserName()) {
                                    trace(QStringLiteral("Database type of an ended session dropped"));
                                    return;
                                }
                                // Stays false on an error, on empty output and on output without a
                                // matching record, so each of these selects the old database.
                                bool newDatabase = false;
                                if (!result.error.isEmpty()) {
                                    trace(QStringLiteral("Error while fetching DB type %1, considering old db")
                                              .arg(result.error));
                                } else if (!result.output.isEmpty()) {
                                    trace(QStringLiteral("Data from new db clu : %1").arg(result.output));
                                    newDatabase = isNewDatabaseAnswer(result.output);
                                    if (newDatabase)
                                        trace(QStringLiteral("considering new db"));
                                }
                                // The flag must be stored before the reset below, which takes no
                                // argument and reads it back from the user.
                                User::sharedUser()->setIsNewDBZarnUser(newDatabase);
                                resetTrashviewBasedOnAccountType();
                            });
}

bool OVMainController::isNewDatabaseAnswer(const QString &output)
{
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        RIDUZAParserDictionaryData record;
        // A line that does not parse is passed over, so blank lines or other text around the
        // record do no harm. One record with both expected values decides the answer.
        if (RIDUZAParser::ParseLineStrHandlerColumanOption(line, &record, kDatabaseTypeColumns) != RIDUZAParser::Parsed)
            continue;
        const QVariantMap fields = record.dataDictionary();
        if (fields.value(QStringLiteral("message")).toString() == QLatin1String("SUCCESS")
            && fields.value(QStringLiteral("desc")).toString() == QLatin1String("new db"))
            return true;
    }
    return false;
}

// Applies the flag stored on the user. The trash view's deduplication mode is only switched off
// here, never on.
void OVMainController::resetTrashviewBasedOnAccountType()
{
    const bool newDatabase = User::sharedUser()->isNewDBZarnUser();
    if (newDatabase && mDedupTrashView && mDedupTrashView->versionView())
        mDedupTrashView->versionView()->setIsDedupTrash(false);
    if (mTabViewControllerPtr)
        installTabList(newDatabase);
    mState.mIsReIndexInProgress = false;
}

// The value is settled in steps, each overriding the one before: the sign-in answer, the override
// file, then the CPU option. The file is written and the daemon told only if the result calls for
// it.
void OVMainController::writeDeduplicationFlowValueIfItIsEnabledInLogin(const QVariantMap &userDetails)
{
    const QString userName = User::sharedUser()->UserName();
    bool deduplication = SessionValues::isTrue(userDetails.value(QStringLiteral("dedup_enabled")));
    if (const QString forced = overrideText(userName); !forced.isEmpty()) {
        daemonTrace(QStringLiteral("--- NEW-DEDUP-FLOW: Override login dedupflow from a text file value: %1 ---")
                        .arg(forced));
        // Only the exact text "1" turns deduplication on; "0", "true" or any other text turns it
        // off, whatever the sign-in answer said.
        deduplication = forced == QLatin1String("1");
    }
    const QString path = SessionValues::keyPath(QStringLiteral("DeduplicationSettingFilePath"), userName);
    bool exists = false;
    const QVariantMap settings = platform::PropertyList::readDictionary(path, &exists);
    const bool stored = SessionValues::isTrue(settings.value(QStringLiteral("deduplicationEnabled")));
    const bool hasCpuOption = settings.contains(QStringLiteral("OptimizeCpu"));
    if (hasCpuOption && SessionValues::isTrue(settings.value(QStringLiteral("OptimizeCpu"))))
        deduplication = false;
    const bool newDevice = mRemoteView && mRemoteView->isNewlyBucketCreated();
    // A missing file is written only to record "on", an existing one only when its value differs;
    // a newly created bucket is written in either case. For example, stored true and sign-in false
    // goes on, while no file and sign-in false returns.
    if (!((!exists && deduplication) || (exists && stored != deduplication) || newDevice))
        return;

    bool optimizeCpu = false;
    if (hasCpuOption) {
        optimizeCpu = SessionValues::isTrue(settings.value(QStringLiteral("OptimizeCpu")));
    } else {
        // Without a stored option the computer's default decides, and it can still turn
        // deduplication off after the test above. With no file, sign-in true and a default of
        // true, the file gets OptimizeCpu true and deduplicationEnabled false. The next sign-in
        // then finds false on both sides and writes nothing.
        optimizeCpu = HCUtility::optimizeCpuDefaultValue();
        if (optimizeCpu)
            deduplication = false;
    }
    // The daemon reads it; nobody else writes it.
    SessionValues::writeDictionary(path, {{QStringLiteral("OptimizeCpu"), optimizeCpu},
                                          {QStringLiteral("deduplicationEnabled"), deduplication}});
    sendDedupMessageToDaemonNew(deduplication);
}

void OVMainController::sendDedupMessageToDaemonNew(bool deduplication)
{
    const bool newBucket = mRemoteView && mRemoteView->isNewlyBucketCreated();
    const std::optional<QVariantMap> message = DeduplicationState::message(
        deduplication, newBucket ? QVariantMap{{QStringLiteral("isNewlyBucketCreated"), true}} : QVariantMap());
    // This return comes before the new-bucket flag is cleared, so a later attempt still announces
    // the bucket.
    if (!message) {
        trace(QStringLiteral("No device record: the deduplication state is not sent"));
        return;
    }
    if (newBucket)
        daemonTrace(QStringLiteral("--- NEW-DEDUP-FLOW: Sending NewlyBucketCreated message to Daemon"));
    daemonTrace(QStringLiteral("--- Sending New-Deduplication message from Orvane to Daemon ----"));
    // Cleared only once the message has been built. The caller also tests this flag, so leaving it
    // set would make each later sign-in rewrite the file and send again.
    if (newBucket)
        mRemoteView->setIsNewlyBucketCreated(false);
    sendDataTag(*message, 0);
}
