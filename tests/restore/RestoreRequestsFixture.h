#pragma once

#include "RestoreTestSupport.h"

#include "DaemonStandIn.h"

#include "account/TrustedDeviceCheck.h"
#include "account/TrustedDeviceWindow.h"

#include "daemonlink/CoreOperation.h"
#include "foundation/system/HCUtilityParsers.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/MountRoot.h"
#include "restore/RestoreProgressState.h"
#include "restore/SearchViewController.h"
#include "restore/TrashDeduplicationViewController.h"
#include "restore/TrashViewController.h"
#include "session/DaemonClient.h"
#include "ui/BackupSummaryPanel.h"
#include "ui/ProgressViewController.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <QTimer>

// A left double click as the window system delivers it: press, release,
// the double-click event, release.
inline void doubleClick(QWidget *widget)
{
    // The middle of the widget, so the events land inside it whatever its size.
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        // Qt reports the buttons still held after the event, so a release of the only pressed
        // button has none, while a press or double click has the left one.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, widget->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        // sendEvent delivers at once and takes no ownership, which is why the event can live on
        // the stack.
        QApplication::sendEvent(widget, &event);
    }
}

inline const QString kCheck = QStringLiteral("/orvane/login/trusted/check/ip");

// Body of the trust check's answer. A refusal changes both fields: is_trusted turns false and
// message reads ERROR instead of SUCCESS.
inline QByteArray trusted(bool yes)
{
    return yes ? R"({"message":"SUCCESS","desc":{"is_trusted":true}})" : R"({"message":"ERROR","desc":{"is_trusted":false}})";
}

// The restore view linked to the daemon stand-in, with its progress panel
// and the views whose restores end through it: what the daemon receives,
// what the views hear and what the panel shows.
class RestoreRequests : public RestoreViewTest {
protected:
    void SetUp() override
    {
        RestoreViewTest::SetUp();
        writeLoginDetails();
        ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString()));
        session.daemon().setReconnectBackoff(20, 80);
        session.daemon().connectToDaemon();
        ASSERT_TRUE(waitForCondition([this] { return session.daemon().connected(); }));
        // Waits for the client's first ping before clearing. A ping arriving after the clear would
        // remain among the received messages and mix with the test's own.
        ASSERT_TRUE(waitForCondition([this] { return !daemon.receivedOfType("PingMessage").isEmpty(); }));
        daemon.clearReceived();
        view.setProgressViewController(&progress);
        view.setSearchViewController(&search);
        view.setTrashViewController(&trash);
        view.setTrashDeduplicationViewController(&dedupTrash);
        // context is the receiver, so the connection ends with it. Members are destroyed in
        // reverse order, hence context goes before the views declared above it.
        QObject::connect(&search, &SearchViewController::restoreEnded, &context,
                         [this](const QString &how) { ends << "search." + how; });
        QObject::connect(&trash, &TrashViewController::restoreEnded, &context,
                         [this](const QString &how) { ends << "trash." + how; });
        QObject::connect(&dedupTrash, &TrashDeduplicationViewController::restoreEnded, &context,
                         [this](const QString &how) { ends << "dedupTrash." + how; });
        // The main controller's router, as far as the restore view goes.
        QObject::connect(&session.daemon(), &DaemonClient::progress, &context, [this](const QVariantMap &message) {
            // A message without versionRestoreType yields 0 through toInt and takes the ordinary
            // handler; only an exact 1 goes to the version handler.
            if (message.value("operationData").toMap().value("versionRestoreType").toInt() == 1)
                view.didReceiveOperationProgressForVersion(message);
            else
                view.didReceiveOperationProgress(message);
            // Raised after the handler returns, so a waiting deliver sees the view's finished
            // state.
            ++handled;
        });
        QObject::connect(&view, &RemoteViewController::setRestoreMiniPercentageRequested, &context,
                         [this](const QString &text) { mini = text; });
        QObject::connect(&view, &RemoteViewController::setRestoreMiniProgressHiddenRequested, &context,
                         [this](bool hidden) { miniHidden = hidden; });
        view.setRestoreDestination(QStringLiteral("/restore/here"));
        progress.view();
    }
    void TearDown() override
    {
        // The user object is shared beyond one fixture, so a flag raised by a test is lowered
        // before the next one runs.
        User::sharedUser()->setIsNewDBZarnUser(false);
        RestoreViewTest::TearDown();
    }

    // Returns void because ASSERT_TRUE needs a void function. A failure here leaves only this
    // helper; SetUp goes on.
    static void writeLoginDetails()
    {
        const QString path =
            OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LoginDetailsFilePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(platform::PropertyList::write(path, QVariantMap{{"Username", "Alice"}}));
    }

    // The messages of a type the daemon received, settled.
    QList<QVariantMap> settled(const QString &type)
    {
        // Set once the marker has come through. The marker follows earlier messages on the same
        // connection, so an empty result means nothing was sent rather than nothing has arrived
        // yet. Tests rely on a later call not returning earlier messages again.
        bool arrived = false;
        const QList<QVariantMap> all =
            daemon.settledMessages([this](const QVariantMap &marker) { session.daemon().sendDataTag(marker, 0); }, &arrived);
        EXPECT_TRUE(arrived);
        QList<QVariantMap> out;
        for (const QVariantMap &m : all) {
            if (m.value("type") == type)
                out << m;
        }
        return out;
    }
    // The core operations the daemon received, settled.
    QList<QVariantMap> sent()
    {
        QList<QVariantMap> out;
        for (const QVariantMap &m : settled(QStringLiteral("clientCoreOperation")))
            out << m.value("data").toMap();
        return out;
    }
    // Sends progress and waits until the view has handled it.
    void deliver(const QVariantMap &message)
    {
        // Read before sending, so a message handled very quickly still counts as new.
        const int before = handled;
        daemon.send(message);
        ASSERT_TRUE(waitForCondition([&] { return handled > before; }));
    }
    static QVariantMap progressMessage(int progressType, const QVariantMap &data = {}, int kind = 2)
    {
        return {{"type", "operationProgress"},
                {"progressType", progressType},
                {"operationType", kind == 10 ? 3 : 2},
                {"operationDetailedType", kind},
                {"profileName", HCUtility::currentConsoleUserName()},
                {"userName", User::sharedUser()->UserName()},
                {"operationData", data}};
    }
    QString panelText(QLabel *label) const { return label->text(); }

    DaemonStandIn daemon;
    ProgressViewController progress;
    SearchViewController search;
    TrashViewController trash;
    TrashDeduplicationViewController dedupTrash;
    QObject context;
    // One entry per end heard, view and outcome joined by a dot, as in "search.success".
    QStringList ends;
    QString mini;
    bool miniHidden = false;
    int handled = 0;
};


// Saves a rendered picture under ORVANE_SCREENSHOT_DIR when it is set
// (scripts/screenshot-restore), else in a scratch folder.
inline bool keepScreenshot(const QImage &picture, const QString &fileName)
{
    // Static, so the folder and its pictures outlast the call and are removed only when the
    // program ends.
    static QTemporaryDir scratch;
    const QString keep = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    const QString folder = keep.isEmpty() ? scratch.path() : keep;
    QDir().mkpath(folder);
    return picture.save(QDir(folder).filePath(fileName));
}
