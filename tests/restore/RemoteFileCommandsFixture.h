#pragma once

#include "RestoreRequestsFixture.h"

#include "foundation/log/LogLines.h"
#include "logs/SessionRecord.h"
#include "logs/SessionUpload.h"
#include "session/SessionValues.h"
#include "storage/operations/ZarnDeleteController.h"
#include "storage/sqlcipher/OrvaneDBManager.h"

#include <QDateTime>
#include <QFile>

// Every emission of a signal, its arguments as variants.
class Recorded {
public:
    template <typename Sender, typename... Args>
    Recorded(Sender *sender, void (Sender::*signal)(Args...))
    {
        QObject::connect(sender, signal, &mContext, [this](Args... args) { calls.append(QVariantList{QVariant::fromValue(args)...}); });
    }
    qsizetype size() const { return calls.size(); }
    QVariantList operator[](qsizetype i) const { return calls.value(i); }
    QVariantList last() const { return calls.isEmpty() ? QVariantList() : calls.last(); }
    bool isEmpty() const { return calls.isEmpty(); }
    void clear() { calls.clear(); }
    QList<QVariantList> calls;

private:
    QObject mContext;
};

inline const QString kBrowseFolder = QStringLiteral("/sc/zarn/browseFolder");

// The restore view with a listed tree, the account's delete controller over
// the utility stand-in, a stopped listing-database queue, the daemon
// stand-in and a fixed clock: what a command on backed-up files sends,
// writes and shows.
class RemoteFileCommandsTest : public RestoreRequests {
protected:
    void SetUp() override
    {
        RestoreRequests::SetUp();
        LogLines::setClock([] { return QDateTime(QDate(2026, 12, 14), QTime(10, 1, 2)); });
        // "LogReports" goes out for sub-accounts and super accounts.
        session.state().flags.isSuperAccount = true;
        deleter.setExecutorPath(ZarnStandIn::executablePath());
        session.state().setDeleteControllerQuery([this] { return &deleter; });
        // The queue stays as the deletion leaves it: the worker, whose first
        // tick is seconds away, ends now instead of writing it.
        listingQueue.stopDBOperationImmediately();
        ASSERT_TRUE(listingQueue.waitForWorker(kEventWaitMs));
        session.state().setDbManagerQuery([this] { return &listingQueue; });
    }
    void TearDown() override
    {
        SessionUpload::shared()->waitForDone(kEventWaitMs);
        LogLines::setClock({});
        RestoreRequests::TearDown();
    }

    static QByteArray folderRow(const char *name)
    {
        return QByteArray(R"(<item resname=")") + name + R"(" ver="1" size="0" restype="0" lmd="2024/01/15 10:00:00"/>)";
    }
    static QByteArray fileRow(const char *name, const char *version = "1")
    {
        return QByteArray(R"(<item resname=")") + name + R"(" ver=")" + version
               + R"(" size="10" restype="1" lmd="2024/01/15 10:00:00"/>)";
    }
    static WebServiceStandIn::Reply rows(const QList<QByteArray> &items)
    {
        QByteArray body = R"(<?xml version="1.0"?><tree message="SUCCESS">)";
        for (const QByteArray &item : items)
            body += item;
        return WebServiceStandIn::Reply::ok(body + "</tree>");
    }

    // The root (Studio, a.txt) and Studio (Docs, b.txt, c.txt) in the tree.
    void listTree()
    {
        server.setReplies(kBrowseFolder, {rows({folderRow("Studio"), fileRow("a.txt")}),
                                          rows({folderRow("Docs"), fileRow("b.txt", "3"), fileRow("c.txt")})});
        Emissions ended(&view, &RemoteViewController::listingEnded);
        view.initializers();
        ASSERT_TRUE(waitForListings(ended, 1));
        view.fetchFilesFromServerAtPath(QStringLiteral("Studio"), 0);
        ASSERT_TRUE(waitForListings(ended, 2));
        ASSERT_EQ(childNames("Studio"), (QStringList{"Docs", "b.txt", "c.txt"}));
    }
    TreeViewNodePtr node(const QString &path) { return view.treeViewController()->mMapTable().value(path); }

    // Puts paths into the online restore set as the panel reads it.
    void useRestoreSet(const QVariantMap &paths)
    {
        ASSERT_TRUE(platform::PropertyList::write(appFile(ApplicationFile::RestoresetPath), paths));
        panel.updateRestoreSet();
    }

    // Deletes with the Delete button, answering the question with click,
    // and waits for the end.
    void deleteSet(const char *click = "Yes")
    {
        session.clicks.script = {click};
        view.deleteFileFromServer();
        ASSERT_TRUE(waitForCondition([this] { return !view.isDeleteRunning(); }));
    }

    // One item line of the utility's output: what it did to a path.
    static QByteArray item(const char *op, const char *path)
    {
        return QByteArray("<item op=\"") + op + "\" fname=\"" + path + "\" />\n";
    }
    static QByteArray deleted(const char *path) { return item("deleted", path); }
    static QByteArray moved(const char *path) { return item("moved", path); }

    // The "data" of every message of the type the daemon has received since
    // the last forgetDaemonMessages.
    QVariantList daemonData(const char *type)
    {
        settleDaemonMessages();
        QVariantList out;
        for (const QVariantMap &m : daemonMessages) {
            if (m.value("type") == QLatin1String(type))
                out << m.value("data");
        }
        return out;
    }
    void settleDaemonMessages()
    {
        bool arrived = false;
        daemonMessages += daemon.settledMessages(
            [this](const QVariantMap &marker) { session.daemon().sendDataTag(marker, 0); }, &arrived);
        EXPECT_TRUE(arrived);
    }
    void forgetDaemonMessages()
    {
        settleDaemonMessages();
        daemonMessages.clear();
    }
    static QString readText(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // The day's record file of the fixed day.
    QString dayRecords() const
    {
        return readText(SessionValues::applicationFile(ApplicationFile::SessionLogsNewFolderPath) + "/LOGXML/"
                        + SessionRecord::dayFileName(LogLines::now()));
    }
    // What the last session upload staged as its details.
    QVariantMap stagedUpload() const
    {
        return platform::PropertyList::readDictionary(SessionValues::applicationFile(ApplicationFile::RootUserFolder)
                                                      + "/SessionUpload/TestMachine/FileCountInfo.plist");
    }

    QList<QVariantMap> daemonMessages;
    ZarnDeleteController deleter;
    OrvaneDBManager listingQueue;
};
