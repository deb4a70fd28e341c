#pragma once

#include "platform/WorkerThreads.h"
#include "EventLoopWait.h"
#include "FakeSession.h"
#include "ServiceTestFiles.h"
#include "TestAccount.h"
#include "TestEnvironment.h"
#include "WebServiceStandIn.h"
#include "ZarnStandIn.h"

#include "backupset/ExclusionFilePanel.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "platform/PropertyList.h"
#include "restore/RemoteViewController.h"
#include "restore/RestoresetViewController.h"
#include "storage/sqlcipher/DriveQueryThread.h"

#include <QObject>

#include <gtest/gtest.h>

// How the utility's search lines describe their files.
struct SearchLineStyle {
    bool inTrash = false;
    const char *size = "2048";
    const char *fileVersion = "3";
};

// Search lines of the utility, one per name (a name ending in "/" is a
// folder), row ids counting from first.
inline QByteArray searchLines(const QStringList &names, int first, const SearchLineStyle &style = {})
{
    QByteArray out;
    int id = first;
    for (const QString &name : names) {
        const bool folder = name.endsWith('/');
        // Folders carry "-" for size and version whatever the style says. With first = 5, "a.txt"
        // and "Docs/" give an F row with ref_id 5 and a D row with ref_id 6. Names go in
        // unescaped, so a quote or ampersand in one would end up raw in the markup.
        out += "<item fname=\"" + name.toUtf8() + "\" restype=\"" + (folder ? "D" : "F") + "\" size=\""
               + (folder ? "-" : style.size) + "\" file_ver=\"" + (folder ? "-" : style.fileVersion)
               + "\" mod_time=\"2024/01/15 10:00:00\" thumb=\"0\" in_trash=\"" + (style.inTrash ? "1" : "0")
               + "\" ref_id=\"" + QByteArray::number(id++) + "\" />\n";
    }
    return out;
}

// The folder chooser as a person answers it.
struct AnsweringPanel : ExclusionFilePanel {
    std::optional<QString> folder;
    ExclusionFilePanel::FolderChoice asked;
    std::optional<QStringList> choosePaths(QWidget *) override { return std::nullopt; }
    std::optional<QString> chooseFolder(QWidget *, const FolderChoice &choice) override
    {
        // Kept so that a test can check what the chooser was asked for; a later call overwrites
        // it.
        asked = choice;
        return folder;
    }
};

// Counts the emissions of one signal.
class Emissions {
public:
    template <typename Sender, typename Signal>
    Emissions(Sender *sender, Signal signal)
    {
        // mContext is the connection's context object, so destroying the counter disconnects the
        // lambda before it could touch a dead mCount.
        QObject::connect(sender, signal, &mContext, [this] { ++mCount; });
    }
    int count() const { return mCount; }
    void clear() { mCount = 0; }

private:
    QObject mContext;
    int mCount = 0;
};

// The restore view of a signed-in account with its restore-set panel, over
// the session fake, the utility stand-in and the web service stand-in.
class RestoreViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        server.pointServiceKeysAt(env);
        ServiceTestFiles::prepareTraceFolder();
        signIn(TestAccount::Standard, true);
        view.setSession(&session);
        view.setRestoresetViewController(&panel);
        panel.setRestoreViewController(&view);
        session.delayScale = 0.0;
    }
    void TearDown() override
    {
        // Drive queries run on threads of their own; none may outlive the test's files.
        EXPECT_TRUE(platform::WorkerThreads::waitForAll(30000));
        // The dedup state is set through a static call and outlives the fixture, so a test that
        // turns it on must not pass it to the next one.
        HCUtility::setUserTypeWithDedupState(false);
    }

    void signIn(TestAccount account, bool storageService)
    {
        setUpTestAccount(account);
        User *user = User::sharedUser();
        user->setZarnUser(storageService);
        user->setPassword(QStringLiteral("pw"));
        user->setPrivateKey(QStringLiteral("KEY"));
        user->setWebServerIP(server.hostAndPort());
        user->setWebServerAddress(server.hostAndPort());
    }

    void setUtilityFlag(bool on)
    {
        const QString path = HCLocalizedString(QStringLiteral("RunCLUCommand"));
        ASSERT_TRUE(platform::PropertyList::write(path, QVariantMap{{QStringLiteral("shouldRunCLUCommand"), on ? 1 : 0}},
                                                  platform::PlistFormat::Xml));
    }

    QString appFile(int number) const
    {
        return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
    }

    // Runs until the view has heard the end of count more listings.
    bool waitForListings(Emissions &ended, int count)
    {
        // The total is compared, not an increase: clear the counter, or make a new one, before the
        // action whose listings are awaited.
        return waitForCondition([&] { return ended.count() >= count; });
    }

    // An empty path means the root. A missing tree, an unknown path and a childless node all give
    // an empty list, so an empty result alone doesn't prove that a folder was listed.
    QStringList childNames(const QString &path = QString())
    {
        QStringList names;
        TreeViewController *tree = view.treeViewController();
        if (!tree)
            return names;
        const TreeViewNodePtr node = path.isEmpty() ? tree->mRootItem() : tree->mMapTable().value(path);
        if (!node)
            return names;
        for (const TreeViewNodePtr &child : node->childList())
            names << child->relativePath();
        return names;
    }

    static QByteArray utilityRows(const QStringList &names)
    {
        QByteArray out;
        for (const QString &name : names)
            out += "<item fname=\"" + name.toUtf8() + "\" file_ver=\"1\" size=\"10\" restype=\"F\" />\n";
        return out;
    }
    static QByteArray restRows(const QStringList &names)
    {
        // The envelope is written even for no names, which gives a successful reply with an empty
        // tree.
        QByteArray out = R"(<?xml version="1.0"?><tree message="SUCCESS">)";
        for (const QString &name : names)
            out += R"(<item resname=")" + name.toUtf8()
                   + R"(" ver="1" size="10" restype="1" lmd="2024/01/15 10:00:00" thumb="0"/>)";
        return out + "</tree>";
    }

    TestEnvironment env;
    ZarnStandIn zarn{env};
    WebServiceStandIn server;
    FakeSession session;
    RemoteViewController view;
    RestoresetViewController panel;
};
