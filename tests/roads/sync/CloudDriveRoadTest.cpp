// The Cloud Drive tab: activating sync and moving the Cloud Drive folder, as
// a user does; the files end where the folder map and the sync details say.

#include "Road.h"

#include "foundation/config/ApplicationFile.h"
#include "platform/PropertyList.h"
#include "session/SessionValues.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>

#include <unistd.h>

namespace {

using Reply = WebServiceStandIn::Reply;

const QString kCreate = QStringLiteral("/rozudar/appjsp/OVELiteSyncAccountConfigure.jsp");
const QString kCredentials = QStringLiteral("/cgi-bin/v1/user-details.cgi");
const QString kDetails = QStringLiteral("/sc/cgi-bin/get_ovsync_zarn_details_xml_ip.cgi");

class CloudDriveRoad : public Road {
protected:
    QString homeFolder() const { return env.home() + QStringLiteral("/Doved-Ezura"); }
    static QString folderMap() { return SessionValues::keyPath(QStringLiteral("SyncFolderReference")); }
    static QString syncDetails() { return SessionValues::keyPath(QStringLiteral("SyncDetailsFilePath"), QStringLiteral("alice")); }
    static QString processState() { return SessionValues::keyPath(QStringLiteral("InProcessState"), QStringLiteral("alice")); }
    static QString recordedFolder() { return platform::PropertyList::readDictionary(folderMap()).value(QStringLiteral("alice")).toString(); }
    static QString detailedFolder()
    {
        return platform::PropertyList::readDictionary(syncDetails()).value(QStringLiteral("Sync container path")).toString();
    }

    // Signs in, shows the Cloud Drive tab and activates sync: the service
    // makes the sync account, the folder is made and sync is on. The sync
    // account's web server is the one named.
    void activate(const QString &webServer = QStringLiteral("web7"), const QString &webServerAddress = QStringLiteral("10.0.0.8"))
    {
        signIn();
        // The sign-in asks for the sync account too, with the details
        // request of the sign-in itself: no sync account yet.
        check(waitForCondition([this] { return web.requestsFor(kCredentials).size() >= 2; }),
              QStringLiteral("the sign-in asked for no sync account"));
        showTab(QStringLiteral("Cloud Drive"));
        web.setReply(kCreate, Reply::ok(R"(<accountconfigure res="SUCCESS" desc="Sync account CONFIGURED SUCCESSFULLY"/>)"));
        web.setReply(kCredentials, Reply::ok(R"(<root><login plan="Pro" pns_sync="pns.example" password_sync="sp1" )"
                                             R"(username_sync="su1"></login></root>)"));
        web.setReply(kDetails, Reply::ok(QStringLiteral(R"({"zarnsrvr":"sync7","zarnsrvrip":"10.0.0.7","zarnwebsrvr":"%1",)"
                                                        R"("zarnwebsrvrip":"%2"})")
                                             .arg(webServer, webServerAddress)
                                             .toUtf8()));
        press(QStringLiteral("Enable Sync"));
        check(syncDaemon->waitForOperations(1) && syncDaemon->operations().contains(QStringLiteral("EnableSync")),
              QStringLiteral("the sync daemon was not told to sync; it heard: ") + syncDaemon->operations().join(QLatin1Char(',')));
        find(QStringLiteral("Go to My Cloud Drive folder"));
        check(QFileInfo(homeFolder()).isDir(), QStringLiteral("no Cloud Drive folder was made"));
        // The user looks elsewhere and comes back: the tab shows what is recorded.
        showTab(QStringLiteral("Backup"));
        showTab(QStringLiteral("Cloud Drive"));
        find(QStringLiteral("Go to My Cloud Drive folder"));
        QFile notes(homeFolder() + QStringLiteral("/notes.txt"));
        check(notes.open(QIODevice::WriteOnly) && notes.write("synced") == 6, QStringLiteral("no file in the folder"));
        notes.close();
        syncDaemon->clearOperations();
    }
    // Arms the steps of a move to the folder typed into the location panel,
    // both questions answered Yes; beforeTransfer runs as the second one
    // is asked.
    void armMoveTo(const QString &place, std::function<void()> beforeTransfer = {})
    {
        answer(kMoveQuestion, QStringLiteral("Yes"));
        choosePlace(place);
        whenShown(kTransferQuestion, [this, beforeTransfer] {
            if (beforeTransfer)
                beforeTransfer();
            press(QStringLiteral("Yes"));
        }, QAccessible::StaticText);
    }
    void choosePlace(const QString &place)
    {
        whenShown(QStringLiteral("Choose"), [this, place] {
            setText(panelField(), place);
            press(QStringLiteral("Choose"));
        });
    }
    static inline const QString kMoveQuestion =
        QStringLiteral("Content of the current Cloud Drive folder will be moved to the new location. Do you wish to proceed?");
    static inline const QString kTransferQuestion =
        QStringLiteral("Existing files will be transferred to the new location. Do you want to continue?");
    // The location panel's field for the folder's path.
    QString panelField()
    {
        for (const QString &name : {QStringLiteral("Directory:"), QStringLiteral("Folder name:"), QStringLiteral("File name:")}) {
            if (isShown(name, QAccessible::EditableText))
                return name;
        }
        check(false, QStringLiteral("the location panel shows no folder field; shown:\n") + ScreenReader::describeShown());
        return QString();
    }
    bool movedTo(const QString &folder) const
    {
        QFile notes(folder + QStringLiteral("/notes.txt"));
        return notes.open(QIODevice::ReadOnly) && notes.readAll() == "synced" && !QFileInfo::exists(homeFolder());
    }
};

} // namespace

TEST_F(CloudDriveRoad, ActivatingSyncMakesTheFolderWhereTheFilesSayItIs)
{
    activate();
    EXPECT_EQ(recordedFolder(), homeFolder());
    EXPECT_EQ(detailedFolder(), homeFolder());
    // Every control of the pane has a name a listener can use.
    QAccessibleInterface *pane = find(QStringLiteral("Change"));
    while (pane && pane->object() && pane->object()->objectName() != QLatin1String("SyncView"))
        pane = pane->parent();
    ASSERT_TRUE(pane && pane->object());
    const QStringList unnamed = ScreenReader::unnamedControls(pane);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char('\n')).toStdString();
}

TEST_F(CloudDriveRoad, TheNotificationsBoxTellsTheSyncDaemon)
{
    activate();
    const auto notify = [] {
        return platform::PropertyList::readDictionary(processState()).value(QStringLiteral("Notify")).toString();
    };
    ASSERT_EQ(notify(), QStringLiteral("1"));
    toggle(QStringLiteral("Show sync notifications on desktop"));
    EXPECT_TRUE(waitForCondition([&] { return notify() == QStringLiteral("0"); })) << notify().toStdString();
}

TEST_F(CloudDriveRoad, TheMovedFolderIsWhereTheMapAndTheDetailsSay)
{
    activate();
    const QString place = env.root() + QStringLiteral("/Documents");
    ASSERT_TRUE(QDir().mkpath(place));
    armMoveTo(place);
    press(QStringLiteral("Change"));
    const QString moved = place + QStringLiteral("/Doved-Ezura");
    ASSERT_TRUE(waitForCondition([&] { return recordedFolder() == moved; })) << recordedFolder().toStdString();
    EXPECT_TRUE(movedTo(moved));
    EXPECT_EQ(detailedFolder(), moved);
    EXPECT_TRUE(syncDaemon->waitForOperations(2));
    EXPECT_EQ(syncDaemon->operations(), (QStringList{"DisableSync", "EnableSync"}));
}

TEST_F(CloudDriveRoad, AMoveThatWaitedForTheSyncDaemonGoesWhereTheUserChose)
{
    activate();
    const QString place = env.root() + QStringLiteral("/Documents");
    ASSERT_TRUE(QDir().mkpath(place));
    // The sync daemon is busy as it is asked to pause.
    armMoveTo(place, [] { SyncDaemonStandIn::setInProcess(processState(), true); });
    press(QStringLiteral("Change"));
    ASSERT_TRUE(waitForCondition([this] { return armedStepsRan(); }));
    // Meanwhile the user comes back to the tab, which shows the folder as
    // recorded; then the daemon is done.
    showTab(QStringLiteral("Backup"));
    showTab(QStringLiteral("Cloud Drive"));
    SyncDaemonStandIn::setInProcess(processState(), false);
    const QString moved = place + QStringLiteral("/Doved-Ezura");
    ASSERT_TRUE(syncDaemon->waitForOperations(2));
    EXPECT_EQ(syncDaemon->operations(), (QStringList{"DisableSync", "EnableSync"}));
    EXPECT_TRUE(waitForCondition([&] { return recordedFolder() == moved; })) << recordedFolder().toStdString();
    EXPECT_TRUE(movedTo(moved));
    EXPECT_EQ(detailedFolder(), moved);
}

TEST_F(CloudDriveRoad, APlaceReachedThroughALinkIntoTheFolderIsRefused)
{
    activate();
    ASSERT_TRUE(QDir().mkpath(homeFolder() + QStringLiteral("/inside")));
    const QString shortcut = env.root() + QStringLiteral("/shortcut");
    ASSERT_EQ(::symlink(QFile::encodeName(homeFolder() + QStringLiteral("/inside")).constData(),
                        QFile::encodeName(shortcut).constData()),
              0);
    answer(kMoveQuestion, QStringLiteral("Yes"));
    choosePlace(shortcut);
    answer(QStringLiteral("This folder is inside your current Cloud Drive!"), QStringLiteral("OK"));
    press(QStringLiteral("Change"));
    ASSERT_TRUE(waitForCondition([this] { return armedStepsRan(); }));
    EXPECT_EQ(recordedFolder(), homeFolder());
    EXPECT_TRUE(QFileInfo(homeFolder() + QStringLiteral("/notes.txt")).isFile());
    EXPECT_FALSE(QFileInfo::exists(homeFolder() + QStringLiteral("/inside/Doved-Ezura")));
    EXPECT_TRUE(syncDaemon->operations().isEmpty());
}

// The selective-sync window's folder menu, its item chosen as a screen
// reader chooses it (its press action): Refresh lists the folder the menu
// opened on at the service.
TEST_F(CloudDriveRoad, TheSelectiveSyncMenusChoicesActOnTheirFolder)
{
    const QString browse = QStringLiteral("/sc/zarn/browseFolder");
    web.setReply(browse, Reply::ok(R"(<?xml version="1.0"?><tree message="SUCCESS">)"
                                   R"(<item resname="Photos" ver="1" size="0" restype="0" lmd="2024/01/15 10:00:00" thumb="0"/>)"
                                   R"(</tree>)"));
    activate(web.hostAndPort(), web.hostAndPort());
    press(QStringLiteral("Selective Sync"));
    find(QStringLiteral("Photos"));
    // A folder's listing asks the service for the folder by its path.
    const auto listingsOfPhotos = [this, browse] {
        int count = 0;
        for (const WebServiceStandIn::Request &request : web.requestsFor(browse))
            count += (QString::fromUtf8(request.body) + request.query).contains(QStringLiteral("Photos")) ? 1 : 0;
        return count;
    };
    const auto chooseForPhotos = [this](const QString &item) {
        openContextMenu(QStringLiteral("Cloud Drive folders"), {QStringLiteral("Photos")});
        pressMenuItem(item);
    };
    // Folded, Photos is not listed yet; its refresh opens and lists it.
    ASSERT_EQ(listingsOfPhotos(), 0);
    chooseForPhotos(QStringLiteral("Refresh"));
    EXPECT_TRUE(waitForCondition([&] { return listingsOfPhotos() == 1; })) << listingsOfPhotos();
}
