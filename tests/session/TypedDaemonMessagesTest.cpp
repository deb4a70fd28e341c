/*
 * Feeds hand-built maps to the readers of the daemon's messages and checks both what they return
 * and what they write to the application interface trace. Small helpers flatten a message with
 * several fields into one text with bars between the values, so a table row can state the whole
 * expected result; messages judged by a single field are read in the row itself. The test then
 * walks the table. The trace is shared by the rows and keeps growing, so a row is judged only by
 * the part added during its own read.
 */
#include "ServiceTestFiles.h"
#include "TestEnvironment.h"
#include "daemonlink/DaemonMessage.h"
#include "session/ArchiveCleanupDBRecreation.h"
#include "session/ArchiveCleanupMessage.h"
#include "session/BackupProgressData.h"
#include "session/FileCountUpdate.h"
#include "session/FullDiskAccessCheck.h"
#include "session/LogoutOrder.h"
#include "session/RemoteManagePush.h"
#include "session/ScanningStatus.h"
#include "session/TimerDetails.h"
#include "session/VersionRestoreProgress.h"

#include <QVariantList>
#include <QVariantMap>

#include <functional>

#include <gtest/gtest.h>

namespace {

// An empty field still leaves its bar: with backuptype "Online" and no state the result is
// "Online||online", the state being the nothing between the two bars.
QString scanning(const QVariantMap &data)
{
    const ScanningStatus status = ScanningStatus::read(data);
    return status.backupType + "|" + status.state + (status.isOnline() ? "|online" : "");
}

// The three flags are printed as 0 or 1. In the rows the online count follows from the kind being
// "Online" and a fileSize being there, whatever its type: the number 2048 is traced as not a text,
// yet still gives "Online|1|0|1".
QString fileCount(const QVariantMap &data)
{
    // The type name is handed in because the reader puts it in its trace lines. The last figure
    // compares details with the whole input, so it stays 1 only while the message is passed on
    // unaltered, ill-typed values included.
    const FileCountUpdate update = FileCountUpdate::read(QStringLiteral("UpdateFileCount"), data);
    return QStringLiteral("%1|%2|%3|%4")
        .arg(update.backupType)
        .arg(int(update.isOnlineCount()))
        .arg(int(update.deleteAction))
        .arg(int(update.details == data));
}

// Unlike the other messages read here, this one can be refused as a whole: read returns an empty
// result when UserName or State is missing or operation is not a text. A missing destination is
// accepted and gives an empty field, as in "alice|versionWillStart||-".
QString versionRestore(const QVariantMap &object)
{
    const auto read = VersionRestoreProgress::read(DaemonMessage(object));
    if (!read)
        return QStringLiteral("refused");
    // The dash marks details that are absent, which keeps them apart from details that are there
    // but empty. The rows fill them from either profile or newOperation.
    return QStringLiteral("%1|%2|%3|%4")
        .arg(read->userName, read->op, read->destination.toString(),
             read->details.isValid() ? read->details.toString() : QStringLiteral("-"));
}

// Takes a QVariant instead of a map, because the end of a countdown is told by an invalid value or
// an empty map, and both must give "ends".
QString timer(const QVariant &details)
{
    const TimerDetails read = TimerDetails::read(details);
    if (!read.present)
        return QStringLiteral("ends");
    // The unit hangs on inSeconds being present, not on its value: a count of 30 with inSeconds 0
    // gives "30|s". A count that is missing or unusable gives 0 in seconds, so "soon" without
    // inSeconds reads "0|s", not "0|min".
    return QStringLiteral("%1|%2").arg(read.timerCount).arg(read.inSeconds ? "s" : "min");
}

QString backupFigures(const QVariantMap &data)
{
    const BackupProgressData read = BackupProgressData::read(data);
    // Percentage and file name are optional, and the dash shows that they were not given. The
    // other texts fall back to empty and the count to 0, so a message with only percentage "5"
    // becomes "|5|-|||0".
    const auto shown = [](const std::optional<QString> &value) { return value ? *value : QStringLiteral("-"); };
    // The five texts are put in together in one pass; the count then takes the lowest marker left,
    // %6.
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(read.elapsedTime, shown(read.percentage), shown(read.fileName), read.fileSize, read.transferMode)
        .arg(read.totalFileCount);
}

// A PropChannelType of the wrong type still counts as propagated, only with an empty kind: the
// number 3 gives "propagated|||".
QString remoteManage(const QVariantMap &data)
{
    const RemoteManagePush push = RemoteManagePush::read(data);
    return QStringLiteral("%1|%2|%3|%4")
        .arg(push.propagated ? "propagated" : "-", push.propChannelType, push.channelType, push.settingType);
}

// A missing flag reads as "no", the same as false, and only the trace line tells the two apart.
// The text "YES" counts as true.
QString diskAccess(const QVariantMap &data)
{
    return FullDiskAccessCheck::read({QStringLiteral("FullDiskAccessCheck"), data}).daemonHasAccess ? "yes" : "no";
}

QVariantMap restoreMessage(std::initializer_list<std::pair<QString, QVariant>> changes,
                           std::initializer_list<const char *> removed = {})
{
    // This base has to stay a message the reader accepts, as the row without changes checks.
    // Otherwise the refusal rows would no longer show that their one change is the cause.
    QVariantMap message{{"type", "versionRestore"}, {"data", 0},           {"State", "x"},
                        {"UserName", "alice"},      {"operation", "versionWillStart"}, {"destination", "/d"}};
    // insert replaces the value of a key already there, so a row can swap operation and add
    // profile in one call. Removal comes afterwards, so a key named in both lists ends up absent.
    for (const auto &[key, value] : changes)
        message.insert(key, value);
    for (const char *key : removed)
        message.remove(QLatin1String(key));
    return message;
}

} // namespace

// Each typed message as the views read it: the values by key, the default a
// missing or ill-typed value gives, and the trace line that names it.
TEST(TypedDaemonMessages, ReadByKeyWithDefaultsAndATraceLineForABadKey)
{
    TestEnvironment env;
    // Done before the first read, since the rows are judged by what the trace gains.
    ServiceTestFiles::prepareTraceFolder();
    // The read is kept as a function so that it runs inside the loop, after the trace has been
    // measured. Were its result stored in the table, the trace line would be written too early and
    // missed.
    struct Case {
        const char *name;
        std::function<QString()> read;
        QString expected;
        // A line the read must trace; empty: it traces nothing.
        QString traced;
    };
    const QList<Case> cases{
        {"scan starts", [] { return scanning({{"backuptype", "Online"}, {"state", "start"}}); }, "Online|start|online", {}},
        {"scan without its state", [] { return scanning({{"backuptype", "Online"}}); }, "Online||online",
         "Daemon message scanningStatus: \"state\" is missing"},
        {"scan kind not a text", [] { return scanning({{"backuptype", 1}, {"state", "stop"}}); }, "|stop",
         "Daemon message scanningStatus: \"backuptype\" is not a text"},
        {"local scan", [] { return scanning({{"backuptype", "Local"}, {"state", "stop"}}); }, "Local|stop", {}},
        {"cleanup state", [] { return ArchiveCleanupMessage::read({{"state", "FetchComplete"}}).state; },
         "FetchComplete", {}},
        {"cleanup without a state", [] { return ArchiveCleanupMessage::read({}).state; }, "",
         "Daemon message archiveCleanup: \"state\" is missing"},
        {"cleanup state not a text",
         [] { return ArchiveCleanupMessage::read({{"state", QVariantList{"Error"}}}).state; }, "",
         "Daemon message archiveCleanup: \"state\" is not a text"},
        {"database made again",
         [] { return QString::number(ArchiveCleanupDBRecreation::read({{"isSuccessFull", true}}).successFull); }, "1",
         {}},
        {"database made again, as a text",
         [] { return QString::number(ArchiveCleanupDBRecreation::read({{"isSuccessFull", "YES"}}).successFull); },
         "1", {}},
        {"database failed", [] { return QString::number(ArchiveCleanupDBRecreation::read({{"isSuccessFull", 0}}).successFull); },
         "0", {}},
        {"database without its flag", [] { return QString::number(ArchiveCleanupDBRecreation::read({}).successFull); },
         "0", "Daemon message ArchiveCleanupDBRecreationComplete: \"isSuccessFull\" is missing"},
        {"database flag a dictionary",
         [] {
             // Shows the limit of what passes for a flag: true and "YES" give 1, while a
             // dictionary, even one holding true, gives 0 and a trace line.
             return QString::number(
                 ArchiveCleanupDBRecreation::read({{"isSuccessFull", QVariantMap{{"a", true}}}}).successFull);
         },
         "0", "Daemon message ArchiveCleanupDBRecreationComplete: \"isSuccessFull\" is not a flag"},
        {"sign-out order", [] { return LogoutOrder::read("logoutOnAdopt", {{"UserName", "alice"}}).userName; }, "alice",
         {}},
        {"sign-out order for nobody", [] { return LogoutOrder::read("logoutOnMachineDelete", {}).userName; }, "",
         "Daemon message logoutOnMachineDelete: \"UserName\" is missing"},
        {"sign-out name a number", [] { return LogoutOrder::read("StopSyncOnLogout", {{"UserName", 7}}).userName; },
         "", "Daemon message StopSyncOnLogout: \"UserName\" is not a text"},
        {"online counts",
         [] { return fileCount({{"backuptype", "Online"}, {"fileCount", 3}, {"fileSize", "2.00 KB"}}); },
         "Online|1|0|1", {}},
        {"local counts", [] { return fileCount({{"backuptype", "Local"}, {"fileSize", "2.00 KB"}}); }, "Local|0|0|1",
         {}},
        {"online without a size", [] { return fileCount({{"backuptype", "Online"}}); }, "Online|0|0|1", {}},
        {"a delete", [] { return fileCount({{"deleteAction", 1}}); }, "|0|1|1", {}},
        {"size not a text", [] { return fileCount({{"backuptype", "Online"}, {"fileSize", 2048}}); },
         "Online|1|0|1", "Daemon message UpdateFileCount: \"fileSize\" is not a text"},
        {"count not a count", [] { return fileCount({{"fileCount", "many"}}); }, "|0|0|1",
         "Daemon message UpdateFileCount: \"fileCount\" is not a count"},
        {"countdown in minutes", [] { return timer(QVariantMap{{"timerCount", 5}}); }, "5|min", {}},
        {"countdown in seconds", [] { return timer(QVariantMap{{"timerCount", 30}, {"inSeconds", 0}}); }, "30|s", {}},
        {"countdown ends", [] { return timer(QVariant()); }, "ends", {}},
        {"countdown ends, empty", [] { return timer(QVariantMap{}); }, "ends", {}},
        {"countdown without its count", [] { return timer(QVariantMap{{"inSeconds", 1}}); }, "0|s",
         "Daemon message updateTimerDetails: \"timerCount\" is missing"},
        {"countdown count a text", [] { return timer(QVariantMap{{"timerCount", "soon"}}); }, "0|s",
         "Daemon message updateTimerDetails: \"timerCount\" is not a count"},
        {"countdown count a fraction", [] { return timer(QVariantMap{{"timerCount", 2.5}}); }, "0|s",
         "Daemon message updateTimerDetails: \"timerCount\" is not a count"},
        {"backup figures",
         [] {
             // The expected "Sync" depends on the key being spelt tansferMode, as here.
             return backupFigures({{"elapsedtime", "00:01"}, {"percentage", 40}, {"filename", "/a.txt"},
                                   {"filesize", "2 KB"}, {"tansferMode", "Sync"}, {"totalFileCount", 7}});
         },
         "00:01|40|/a.txt|2 KB|Sync|7", {}},
        {"backup figures without a file", [] { return backupFigures({{"percentage", "5"}}); }, "|5|-|||0", {}},
        {"percentage a list", [] { return backupFigures({{"percentage", QVariantList{40}}}); }, "|-|-|||0",
         "Daemon message operationProgress: \"percentage\" is neither a text nor a number"},
        {"set propagated", [] { return remoteManage({{"PropChannelType", "LocalBackupSet"}}); },
         "propagated|LocalBackupSet||", {}},
        {"settings pushed", [] { return remoteManage({{"ChannelType", "Settings"}, {"settingType", "Bandwidth"}}); },
         "-||Settings|Bandwidth", {}},
        {"channel not a text", [] { return remoteManage({{"ChannelType", QVariantList{"Scheduler"}}}); }, "-|||",
         "Daemon message RemoteManage: \"ChannelType\" is not a text"},
        {"propagated kind not a text", [] { return remoteManage({{"PropChannelType", 3}}); }, "propagated|||",
         "Daemon message RemoteManage: \"PropChannelType\" is not a text"},
        {"daemon has full disk access", [] { return diskAccess({{"IsDaemonFullDiskAccess", true}}); }, "yes", {}},
        {"daemon has full disk access, as a text", [] { return diskAccess({{"IsDaemonFullDiskAccess", "YES"}}); },
         "yes", {}},
        {"daemon lacks full disk access", [] { return diskAccess({{"IsDaemonFullDiskAccess", false}}); }, "no", {}},
        {"full disk access unsaid", [] { return diskAccess({}); }, "no",
         "Daemon message FullDiskAccessCheck: \"IsDaemonFullDiskAccess\" is missing"},
        {"version restore starts", [] { return versionRestore(restoreMessage({})); },
         "alice|versionWillStart|/d|-", {}},
        {"version restore finishes with its details",
         [] { return versionRestore(restoreMessage({{"operation", "versionDidFinish"}, {"profile", "yes"}})); },
         "alice|versionDidFinish|/d|yes", {}},
        {"details under the later key",
         [] { return versionRestore(restoreMessage({{"newOperation", "n"}})); }, "alice|versionWillStart|/d|n", {}},
        {"no destination", [] { return versionRestore(restoreMessage({}, {"destination"})); },
         "alice|versionWillStart||-", {}},
        {"no account", [] { return versionRestore(restoreMessage({}, {"UserName"})); }, "refused",
         "Refusing daemon message versionRestore: \"UserName\" is missing"},
        {"no state", [] { return versionRestore(restoreMessage({}, {"State"})); }, "refused",
         "Refusing daemon message versionRestore: \"State\" is missing"},
        {"operation not a text", [] { return versionRestore(restoreMessage({{"operation", 4}})); }, "refused",
         "Refusing daemon message versionRestore: \"operation\" is not a text"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Marks where this row's part begins. If the trace is 200 long before the read and 260
        // after, mid(200) gives the 60 just added; if nothing was added it gives an empty text.
        const qsizetype before = ServiceTestFiles::appInterfaceTrace().size();
        EXPECT_EQ(c.read(), c.expected);
        const QString traced = ServiceTestFiles::appInterfaceTrace().mid(before);
        // A row without a line demands complete silence, so a new trace line for good input fails
        // here. A row with one only looks for its text within what was added, leaving room for
        // whatever surrounds it.
        if (c.traced.isEmpty())
            EXPECT_TRUE(traced.isEmpty()) << traced.toStdString();
        else
            EXPECT_TRUE(traced.contains(c.traced)) << traced.toStdString();
    }
}
