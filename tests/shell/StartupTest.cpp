/*
 * Checks how the application starts, at two levels. The StartupTest cases build an
 * OVMainController inside the test process and look at its views, menus and files after
 * awakeFromNib(). The ApplicationProcess cases run the built executable with --startup-check and
 * look at its exit code, output and trace. What a start depends on, such as the last sign-in, the
 * settings or the kind of user, has to be in place before awakeFromNib() or before the process
 * runs. The user id override, the shared User and XDG_CONFIG_HOME belong to the whole process, so
 * the fixture sets them for each case.
 */
#include "account/LoginViewController.h"
#include "backup/BackupViewController.h"
#include "backup/DedupBackupContainerViewController.h"
#include "backupset/ExcludeViewController.h"
#include "daemonlink/DaemonMessage.h"
#include "localbackup/LocalBackupViewController.h"
#include "shell/OVMainController.h"
#include "shell/OVMainWindow.h"
#include "shell/OVTabViewController.h"

#include "TestEnvironment.h"
#include "UnprivilegedApplication.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "foundation/rules/MainWindowFrame.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextFormat.h"
#include "foundation/config/User.h"
#include "platform/AtomicFile.h"
#include "platform/PropertyList.h"

#include "CraftedPropertyLists.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QDir>
#include <QHeaderView>
#include <QTableView>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

#include <unistd.h>

namespace {

// The user id the controller is told it has, so the cases behave alike when the test process
// itself runs as root. RootIsRefused replaces it with 0.
constexpr uint kUnprivilegedUid = 65534;

// The name an assistive tool reads: the accessible name, else the text.
QString spokenName(QAbstractButton *button)
{
    // A button without an accessible interface gives an empty string, which saysNothing() counts
    // as nameless, so a missing interface is reported rather than passed over.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
    return accessible ? accessible->text(QAccessible::Name).trimmed() : QString();
}

// Empty, or symbols only ("▾", "?", "▴", "…").
bool saysNothing(const QString &name)
{
    // none_of is true for an empty range, so an empty name needs no test of its own. One letter or
    // digit is enough to pass: "Logs ▾" says something, "▾" does not.
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

// Returns one description for each button that fails, so callers can join the list, compare it
// with the empty string and have the failure message name the culprits. A null root gives one
// entry too; otherwise a window that was never built would count as having no nameless buttons.
QStringList namelessButtons(QWidget *root)
{
    QStringList nameless;
    if (!root)
        return {QStringLiteral("(no window)")};
    // findChildren searches the whole tree and includes hidden buttons. Buttons of a view that has
    // not been built yet are not in the tree and are not checked.
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        // A table's corner button shows only beside a row header.
        auto *table = qobject_cast<QTableView *>(button->parentWidget());
        // The corner button's class is private to Qt, so it can only be recognised by its class
        // name. It is skipped only while the row header is hidden; with the header showing, it
        // must have a name like the others.
        if (table && button->inherits("QTableCornerButton") && table->verticalHeader()->isHidden())
            continue;
        // An entry reads like: mHelp "?" (QPushButton in mPanel). The object name and the parent's
        // name are there to find the button in the code, as its spoken name is just what is
        // missing.
        const QString name = spokenName(button);
        if (saysNothing(name))
            nameless << QStringLiteral("%1 \"%2\" (%3 in %4)")
                            .arg(button->objectName(), name, QLatin1String(button->metaObject()->className()),
                                 button->parentWidget() ? button->parentWidget()->objectName() : QString());
    }
    return nameless;
}

// Gives each case its own TestEnvironment and an ordinary user without the cloud drive. Cases
// build the controller themselves, after writing whatever files they need.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // qgetenv gives an empty array for an unset variable, and TearDown then leaves the
        // variable set but empty, which the XDG base directory rules treat like unset.
        mOldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(env.home() + QStringLiteral("/.config")));
        // Must come before a controller is woken, as awakeFromNib() refuses to go on for user id
        // 0.
        OVMainController::setEffectiveUserIdOverride(kUnprivilegedUid);
        User::sharedUser()->setZarnUser(false);
    }
    // The controllers are local to the test bodies and are gone by now, so none of them sees the
    // override being dropped.
    void TearDown() override
    {
        OVMainController::setEffectiveUserIdOverride(std::nullopt);
        qputenv("XDG_CONFIG_HOME", mOldConfig);
    }
    // The file that awakeFromNib() consults for the sign-in view and the user name. A case that
    // leaves it unwritten gets a first start.
    QString lastSignInFile() const
    {
        return OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::LastUserLoginDetailsFilePath);
    }
    // A failed ASSERT leaves only this helper, not the calling test: the failure is recorded and
    // the test goes on with the file missing or old.
    void writeFile(const QString &path, const QVariantMap &content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(platform::PropertyList::write(path, content));
    }

    // A member, so it exists before SetUp asks for its home folder and lasts until after TearDown.
    TestEnvironment env;
    QByteArray mOldConfig;
};

} // namespace

// A refusal has to come before anything is built: awakeFromNib() returns false, and neither the
// main window nor the sign-in controller exists afterwards.
TEST_F(StartupTest, RootIsRefused)
{
    OVMainController::setEffectiveUserIdOverride(0);
    OVMainController controller;
    EXPECT_FALSE(controller.awakeFromNib());
    EXPECT_EQ(controller.mainWindow(), nullptr);
    EXPECT_EQ(controller.mLoginViewController(), nullptr);
}

// No last sign-in file is written here, which is what makes this a first start. The case then pins
// down the whole resting state of the window: what is hidden, which tabs exist, the menu and the
// files left behind.
TEST_F(StartupTest, FirstStartShowsTheSignInViewWithAnEmptyUserField)
{
    OVMainController controller;
    ASSERT_TRUE(controller.awakeFromNib());
    OVTabViewController *tabs = controller.tabViewController();
    // An ASSERT, since the next line dereferences the content; the view log start, for one, leaves
    // it null.
    ASSERT_NE(tabs->loginContainerContent(), nullptr);
    EXPECT_EQ(tabs->loginContainerContent()->objectName(), "mNewLoginView");
    EXPECT_TRUE(controller.mLoginViewController()->userTextfieldValue().isEmpty());
    EXPECT_FALSE(tabs->mLoginContainerView()->isHidden());
    EXPECT_TRUE(tabs->mainBGView()->isHidden());
    // The list needs one common element type, hence the casts. The quota view is already a QWidget
    // pointer.
    for (QWidget *control : {static_cast<QWidget *>(tabs->mViewLogsButton()), static_cast<QWidget *>(tabs->mSearchField()),
                             static_cast<QWidget *>(tabs->mQuotaLable()), tabs->mTriggerCalcQuotaView()})
        EXPECT_TRUE(control->isHidden()) << control->objectName().toStdString();
    // Every feature view exists and waits, disabled, for a sign-in.
    EXPECT_FALSE(tabs->controlsStatus());
    EXPECT_FALSE(controller.mBackupViewController()->controlsStatus());
    EXPECT_FALSE(controller.mLocalBackupViewController()->controlsStatus());
    EXPECT_FALSE(controller.mDedupBackupContainerViewController()->controlsStatus());
    EXPECT_EQ(tabs->rowTitles(), (QStringList{"Backup", "Restore", "Scheduler", "Settings"}));
    // Seven controllers stand against four row titles, so the number of rows cannot be used as the
    // number of pages.
    EXPECT_EQ(tabs->controllers().size(), 7);
    EXPECT_EQ(tabs->selectedTabItem(), 0);
    // The controller of the cloud drive is missing for this kind of user;
    // StorageServiceAccountsGetTheCloudDriveTab checks the opposite.
    EXPECT_EQ(controller.syncController(), nullptr);
    EXPECT_EQ(controller.mOperationTypeDict().value("Local Delete").toString(), "16");
    EXPECT_EQ(controller.mOperationTypeDict().size(), 14);
    EXPECT_EQ(controller.LoggedInprofileName(), HCUtility::currentConsoleUserName());
    EXPECT_TRUE(controller.isFirstLogin());
    // The first start centres the window and remembers its frame.
    EXPECT_TRUE(MainWindowFrame::savedFrame().has_value());
    EXPECT_EQ(controller.mainWindow()->windowTitle(), HCLocalizedString("ApplicationFullName"));
    QStringList menuTitles;
    // Takes the first menu of the menu bar. The whole list is compared below, so the order counts,
    // and a separator would also fail the case because it adds an empty text.
    for (QAction *item : controller.mainWindow()->menuBar()->actions().value(0)->menu()->actions())
        menuTitles << item->text();
    const QString fullName = HCLocalizedString("ApplicationFullName");
    EXPECT_EQ(menuTitles, (QStringList{"About " + fullName, "Hide " + fullName, "Quit " + fullName}));
    // The start leaves this file behind with the command switched off. Comparing the whole
    // dictionary also catches an extra key.
    EXPECT_EQ(platform::PropertyList::readDictionary(env.keys().value("RunCLUCommand").toString()),
              (QVariantMap{{"shouldRunCLUCommand", 0}}));
}

// One start: the content of the last sign-in file, the object name of the view it should bring up,
// and the text expected in the user field.
struct SignInCase {
    const char *name;
    QVariantMap lastSignIn;
    const char *view;
    const char *userField;
};

// The file alone decides the view and the name. OrvaneUsername wins over Username, so carol is
// shown and not bob. LoginTypeSSO set to 1 brings up the single sign-on view and leaves the user
// field empty although the file names dave. In the second case the key is absent, which counts as
// an ordinary sign-in.
TEST_F(StartupTest, LastSignInChoosesTheSignInView)
{
    const QList<SignInCase> cases{
        {"user name", {{"Username", "bob"}, {"LoginTypeSSO", 0}}, "mNewLoginView", "bob"},
        {"account name first", {{"OrvaneUsername", "carol"}, {"Username", "bob"}}, "mNewLoginView", "carol"},
        {"single sign-on", {{"Username", "dave"}, {"LoginTypeSSO", 1}}, "mNewSSOLoginView", ""},
    };
    for (const SignInCase &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(lastSignInFile(), c.lastSignIn);
        // The view is chosen during awakeFromNib(), so each case needs a new controller, built
        // after its file is written.
        OVMainController controller;
        ASSERT_TRUE(controller.awakeFromNib());
        EXPECT_EQ(controller.tabViewController()->loginContainerContent()->objectName(), c.view);
        EXPECT_EQ(controller.mLoginViewController()->userTextfieldValue(), c.userField);
    }
}

// The marker is an empty file: its being there is enough. With it the tab controller comes up in
// log mode, the sign-in container stays hidden and no sign-in content is put into it.
TEST_F(StartupTest, ViewLogsMarkerOpensTheLogViewer)
{
    const QString marker = HCLocalizedString("ApplicationRootFolderPath") + "/ViewLogsInOrvane";
    QDir().mkpath(QFileInfo(marker).absolutePath());
    QFile file(marker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    OVMainController controller;
    ASSERT_TRUE(controller.awakeFromNib());
    OVTabViewController *tabs = controller.tabViewController();
    EXPECT_TRUE(tabs->isViewLogMode());
    EXPECT_TRUE(tabs->mLoginContainerView()->isHidden());
    EXPECT_FALSE(tabs->mViewLogContainerView()->isHidden());
    EXPECT_EQ(tabs->loginContainerContent(), nullptr);
    // An ASSERT, because the next line reads the shown period through this pointer.
    ASSERT_NE(tabs->logViewController(), nullptr);
    EXPECT_EQ(tabs->logViewController()->displayedPeriod(), 0);
}

TEST_F(StartupTest, StorageServiceAccountsGetTheCloudDriveTab)
{
    // Set before awakeFromNib(), which builds the row titles and the sync controller according to
    // this flag. The new row goes before Settings, not at the end.
    User::sharedUser()->setZarnUser(true);
    OVMainController controller;
    ASSERT_TRUE(controller.awakeFromNib());
    EXPECT_NE(controller.syncController(), nullptr);
    EXPECT_EQ(controller.tabViewController()->rowTitles(),
              (QStringList{"Backup", "Restore", "Scheduler", "Cloud Drive", "Settings"}));
    // The User outlives this case. If an ASSERT above leaves early, this line is skipped, and the
    // next SetUp clears the flag instead.
    User::sharedUser()->setZarnUser(false);
}

// An older settings file holds its values at the top level, for whoever uses the computer. After
// the start they are found under the user's name, and keys the old file did not have are filled
// in, such as batteryPercent with 20.
TEST_F(StartupTest, OlderFlatSettingsGainAPerUserEntry)
{
    // Gives the start the name under which the entry is to be stored. Without a last sign-in there
    // would be no "bob" to look up below.
    writeFile(lastSignInFile(), {{"Username", "bob"}});
    const QString settings = env.keys().value("AppDefaultSettings").toString();
    // One value is false and two are true, so an entry filled with a single default for all three
    // would fail.
    writeFile(settings, {{"MonochromeMenuIcon", true}, {"AutoUpdate", false}, {"launchOnStartup", true}});
    OVMainController controller;
    ASSERT_TRUE(controller.awakeFromNib());
    const QVariantMap entry = platform::PropertyList::readDictionary(settings).value("bob").toMap();
    EXPECT_EQ(entry.value("MonochromeMenuIcon"), QVariant(true));
    EXPECT_EQ(entry.value("AutoUpdate"), QVariant(false));
    EXPECT_EQ(entry.value("launchOnStartup"), QVariant(true));
    EXPECT_EQ(entry.value("batteryPercent").toInt(), 20);
    EXPECT_EQ(entry.value("batteryButtonStatus").toInt(), 0);
    EXPECT_TRUE(entry.contains("batteryPercent"));

    // The configured path is a template: the user name is filled in first, and the result is then
    // brought into standard form.
    const QString notifications = TextFormat::standardizedPath(
        TextFormat::fill(env.keys().value("NotificationDetailsFilePath").toString(), {"bob"}));
    EXPECT_EQ(platform::PropertyList::readDictionary(notifications).value("startMissedJobState"), QVariant(true));
    const QVariantMap root = platform::PropertyList::readDictionary(
        TextFormat::fill(env.keys().value("NotificationDetailsRootFilePath").toString(), {"bob"}));
    EXPECT_EQ(root.value("EnableCutoffTimeKey"), QVariant(false));
    // The stored value is a date with a time. Only the time of day matters here, five in the
    // morning.
    EXPECT_EQ(root.value("CutoffTimeKey").toDateTime().time(), QTime(5, 0));
}

// The settings file is shared by several users. If it cannot be read, writing bob's entry into a
// new dictionary would wipe out what the others had in it, so the start must not write it at all.
TEST_F(StartupTest, UnreadableSharedSettingsAreLeftAsTheyAre)
{
    writeFile(lastSignInFile(), {{"Username", "bob"}});
    const QString settings = env.keys().value("AppDefaultSettings").toString();
    // Cut off in the middle of another user's entry, so it starts like a property list but cannot
    // be parsed to the end.
    const QByteArray unreadable("<plist><dict><key>alice</key><dict><key>AutoUpdate");
    QDir().mkpath(QFileInfo(settings).absolutePath());
    ASSERT_TRUE(platform::AtomicFile::write(settings, unreadable));
    OVMainController controller;
    ASSERT_TRUE(controller.awakeFromNib());
    QFile file(settings);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Compared byte for byte: a file parsed in part and saved again would differ.
    EXPECT_EQ(file.readAll(), unreadable);
    // The account's own files are still carried over.
    const QString notifications = TextFormat::standardizedPath(
        TextFormat::fill(env.keys().value("NotificationDetailsFilePath").toString(), {"bob"}));
    EXPECT_EQ(platform::PropertyList::readDictionary(notifications).value("startMissedJobState"), QVariant(true));
}

// Keyboard and screen-reader users (and tests driving the window over the
// accessibility bus) find every button by what it does.
TEST_F(StartupTest, NoButtonOfTheMainWindowOrTheAccountPanelIsNamelessOrASymbol)
{
    OVMainController controller;
    ASSERT_TRUE(controller.awakeFromNib());
    // Comparing the joined text with the empty string, rather than checking for an empty list,
    // makes the failure print each button found.
    EXPECT_EQ(namelessButtons(controller.mainWindow()).join(QLatin1String(", ")).toStdString(), "");

    LoginViewController *signIn = controller.mLoginViewController();
    // The two panels are opened one after the other through the same disconnectWindow(), so each
    // must be closed before the next is opened; otherwise the second round could look at the first
    // panel.
    for (const bool signedIn : {true, false}) {
        SCOPED_TRACE(signedIn ? "account panel" : "signed-out panel");
        if (signedIn)
            signIn->showDisconnectWindow();
        else
            signIn->showViewLogDisconnectWindow();
        ASSERT_NE(signIn->disconnectWindow(), nullptr);
        EXPECT_EQ(namelessButtons(signIn->disconnectWindow()).join(QLatin1String(", ")).toStdString(), "");
        signIn->closeDisconnectWindow();
    }
}

// Records each window as it is shown, from its creation on.
class ShownWindows : public QObject {
public:
    // A filter on the application object sees the events of the widgets before they do, including
    // those of windows created later. That is why this object has to be made before the
    // controller.
    ShownWindows() { QCoreApplication::instance()->installEventFilter(this); }
    ~ShownWindows() override { QCoreApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Show events are also sent to child widgets, so isWindow() sorts these out.
        // isWidgetType() has to be checked first, as it is what makes the static_cast valid.
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow()) {
                windows << widget;
                // The description is made at once, since a window shown briefly may already be
                // deleted when the test prints it. For the same reason the pointers in the other
                // list are only compared, not followed.
                names << QStringLiteral("%1 \"%2\" %3x%4")
                             .arg(QLatin1String(widget->metaObject()->className()), widget->objectName())
                             .arg(widget->width())
                             .arg(widget->height());
            }
        }
        // The event goes on to its receiver; recording must not keep a window from being shown.
        return false;
    }

    QList<QWidget *> windows;
    QStringList names;
};

// A window shown before the main window flashes on the screen.
TEST_F(StartupTest, NoWindowIsShownBeforeTheMainWindow)
{
    ShownWindows shown;
    OVMainController controller;
    ASSERT_TRUE(controller.awakeFromNib());
    controller.mainWindow()->show();
    // Lets windows whose showing was queued for the event loop appear before the list is read.
    QCoreApplication::processEvents();
    // Taking the first element of an empty list is not allowed, so the test has to stop here if
    // nothing was shown.
    ASSERT_FALSE(shown.windows.isEmpty());
    EXPECT_EQ(shown.windows.first(), controller.mainWindow()) << shown.names.join(QLatin1String(", ")).toStdString();
}

// Start-up builds only what it shows: a tab's view waits for its tab, and
// goes into the main window once the tab is shown.
TEST_F(StartupTest, TabViewsAreBuiltWhenTheirTabIsFirstShown)
{
    OVMainController controller;
    ASSERT_TRUE(controller.awakeFromNib());
    OVTabViewController *tabs = controller.tabViewController();
    const QList<OVViewController *> pages = tabs->controllers();
    ASSERT_EQ(pages.size(), 7);
    // Starts at 1 because row 0 is the tab selected at start-up, for which this case claims
    // nothing.
    for (int item = 1; item < pages.size(); ++item)
        EXPECT_FALSE(pages[item]->isViewLoaded()) << pages[item]->nibName().toStdString();

    controller.mainWindow()->show();
    // isVisible() is true only if every parent is visible too. The sign-in container therefore
    // makes way for the main view by hand, as no account signs in here.
    tabs->mLoginContainerView()->hide();
    tabs->mainBGView()->show();
    // Shown out of order, so building tab 2 cannot depend on tab 1 having been built before it.
    for (int item : {2, 1}) {
        SCOPED_TRACE(pages[item]->nibName().toStdString());
        tabs->showItem(item);
        ASSERT_TRUE(pages[item]->isViewLoaded());
        EXPECT_EQ(pages[item]->view()->window(), controller.mainWindow());
        EXPECT_TRUE(pages[item]->view()->isVisible());
    }
    // Tab 3 was not shown in this case, so showing its neighbours must not have built it.
    EXPECT_FALSE(pages[3]->isViewLoaded());
}

// The exclusions' view waits for its first use; a daemon message for it
// before then builds it and still reaches it, without showing it on its own.
TEST_F(StartupTest, AMessageForAViewNotYetBuiltReachesIt)
{
    OVMainController controller;
    ASSERT_TRUE(controller.awakeFromNib());
    ExcludeViewController *exclusions = controller.mExcludeViewController();
    ASSERT_NE(exclusions, nullptr);
    EXPECT_FALSE(exclusions->isViewLoaded());
    // Sent while the view is still unbuilt. Handling the message has to load the view first, as
    // the button and the checkbox it enables are part of it.
    controller.didReceiveIPCMessage(DaemonMessage(QVariantMap{
        {"type", "scanningStatus"}, {"data", QVariantMap{{"backuptype", "Online"}, {"state", "stop"}}}}));
    ASSERT_TRUE(exclusions->isViewLoaded());
    EXPECT_TRUE(exclusions->addToExclusionListButton()->isEnabled());
    EXPECT_TRUE(exclusions->excludeCheckbox()->isEnabled());
    EXPECT_FALSE(exclusions->view()->isVisible());
}

// Runs the conversion directly on a written file. Each row ends in "Days": 5 and 3 hours become 1,
// 2 hours stays 2, 7 days stays 7, and 0, -4 or no selection at all become 1. The time of day and
// the last run are carried over untouched.
TEST_F(StartupTest, VerificationScheduleIsCountedInDays)
{
    struct Case {
        QVariant selection;
        const char *frequency;
        QVariant expected;
    };
    const QList<Case> cases{
        {QStringLiteral("5"), "Hours", QStringLiteral("1")},
        {QStringLiteral("3"), "Hours", QStringLiteral("1")},
        {QStringLiteral("2"), "Hours", QStringLiteral("2")},
        {QStringLiteral("7"), "Days", QStringLiteral("7")},
        {QStringLiteral("0"), "Days", QStringLiteral("1")},
        {QStringLiteral("-4"), "Days", QStringLiteral("1")},
        {QVariant(), "Hours", QStringLiteral("1")},
    };
    // Not woken: the method under test only needs the file and the user name, so no window is
    // built.
    OVMainController controller;
    const QString path = TextFormat::standardizedPath(
        TextFormat::fill(env.keys().value("EnumerationVerifySelectionSettings").toString(), {"bob"}));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selection.toString().toStdString() + " " + c.frequency);
        QVariantMap entry{{"EnumerationFrequency", c.frequency}, {"EnumerationTime", "10:00"}, {"LastEnumeratedTime", "x"}};
        // An invalid selection stands for a missing key, which is not the same as a key with an
        // empty value.
        if (c.selection.isValid())
            entry.insert("VerifySelection", c.selection);
        writeFile(path, {{"bob", entry}});
        controller.checkOverInstalationForVerifySelection("bob");
        const QVariantMap result = platform::PropertyList::readDictionary(path).value("bob").toMap();
        EXPECT_EQ(result.value("VerifySelection"), c.expected);
        EXPECT_EQ(result.value("EnumerationFrequency").toString(), "Days");
        EXPECT_EQ(result.value("EnumerationTime").toString(), "10:00");
        EXPECT_EQ(result.value("LastEnumeratedTime").toString(), "x");
    }
    // With no file there is nothing to convert, and the call must not create one.
    QFile::remove(path);
    controller.checkOverInstalationForVerifySelection("bob");
    EXPECT_FALSE(QFileInfo::exists(path));
}

// The list is not one fixed order with the choice moved to the front: after "fr" comes "es" before
// "de", while the English list has "de" before "es". A language without a translation here, such
// as "pt", and an empty choice both get the English list.
TEST(InterfaceLanguage, ChosenLanguageLeadsTheList)
{
    const QList<QPair<QString, QStringList>> cases{
        {"fr", {"fr", "en", "es", "de"}}, {"de", {"de", "en", "fr", "es"}}, {"es", {"es", "en", "fr", "de"}},
        {"en", {"en", "fr", "de", "es"}}, {"pt", {"en", "fr", "de", "es"}}, {"", {"en", "fr", "de", "es"}},
    };
    for (const auto &[language, order] : cases)
        EXPECT_EQ(OVMainController::languageOrderFor(language), order) << language.toStdString();
}

// The real executable, started as a user would start it.
TEST(ApplicationProcess, StartsWithTheSignInViewAsAnUnprivilegedUser)
{
    UnprivilegedApplication app(ORVANE_APPLICATION_PATH);
    // A non-empty text is the reason why the process cannot be run here; the case is then skipped
    // with that reason instead of failing.
    if (!app.unavailable().isEmpty())
        GTEST_SKIP() << app.unavailable().toStdString();
    const UnprivilegedApplication::Run run = app.run({"--startup-check"});
    // The exit code and the output mean nothing for a process that did not end, so the test stops
    // here.
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    EXPECT_TRUE(run.standardOutput.contains("visible=1")) << run.standardOutput.toStdString();
    EXPECT_TRUE(run.standardOutput.contains("content=mNewLoginView")) << run.standardOutput.toStdString();
    // The installation's shared folders are there: the start is traced, and
    // nothing is said about them.
    EXPECT_FALSE(run.standardError.contains("shared application folder")) << run.standardError.toStdString();
    // The path comes from the environment the process ran in, as that is where its trace was
    // written.
    QFile trace(app.environment().keys().value("AppInterfaceTraceFilePath").toString());
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly)) << trace.fileName().toStdString();
    EXPECT_TRUE(trace.readAll().contains("Application launched"));
}

TEST(ApplicationProcess, SaysOnceThatTheSharedFoldersAreMissingAndStillStarts)
{
    const struct {
        const char *name;
        const char *removed; // under the shared application folder
        const char *named;   // the folder the message names
    } cases[] = {
        {"no shared application folder", "", ""},
        {"no Logs folder", "/Logs", "/Logs"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UnprivilegedApplication app(ORVANE_APPLICATION_PATH);
        if (!app.unavailable().isEmpty())
            GTEST_SKIP() << app.unavailable().toStdString();
        // Taken away after the application object is built and before the run. The empty first
        // entry removes the shared folder itself, the second only its Logs folder.
        ASSERT_TRUE(QDir(app.appRoot() + c.removed).removeRecursively());
        const UnprivilegedApplication::Run run = app.run({"--startup-check"});
        ASSERT_TRUE(run.finished);
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardOutput.contains("content=mNewLoginView")) << run.standardOutput.toStdString();
        const QString message = QStringLiteral("The shared application folder %1 does not exist").arg(app.appRoot() + c.named);
        // Exactly one, as several parts of a start could each complain. The folder's full path is
        // followed directly by "does not exist", so a message about a folder inside it is not
        // counted for the first case.
        EXPECT_EQ(run.standardError.count(message), 1) << run.standardError.toStdString();
    }
}

TEST(ApplicationProcess, RefusesToRunAsRoot)
{
    // The refusal depends on the real user id of the process here, not on the override used above,
    // so it can only be seen when the tests run as root.
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root sees the refusal";
    TestEnvironment env;
    QProcess app;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", env.home());
    // The offscreen platform needs no display, so a missing one cannot be what ends the process.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    app.setProcessEnvironment(environment);
    app.start(ORVANE_APPLICATION_PATH, {"--startup-check"});
    ASSERT_TRUE(app.waitForFinished(20000));
    // The refusal ends with 0 as well, so the exit code does not tell it from a normal start. The
    // message and the empty standard output do.
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_TRUE(app.readAllStandardError().contains("Application is running in root mode hence exiting immediately"));
    EXPECT_TRUE(app.readAllStandardOutput().isEmpty());
}

// Property lists made to crash or exhaust a reader, placed where the
// application reads the user's own files at start-up: it refuses them and
// starts as on a first run.
TEST(ApplicationProcess, StartsWhenTheUsersFilesAreHostilePropertyLists)
{
    // Each entry aims at a different way of reading: text with a zero inside, recursion as deep as
    // the nesting, and expansion of shared references. Doubling 40 times comes to 2^40, about 1.1
    // million million elements, for a reader that copies at each reference.
    const struct {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"a NUL inside a UTF-16 string", CraftedPropertyLists::nulInUtf16String()},
        {"100,000 nested arrays", CraftedPropertyLists::nestedArrays(100000)},
        {"references doubling 40 times", CraftedPropertyLists::doublingReferences(40)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UnprivilegedApplication app(ORVANE_APPLICATION_PATH);
        if (!app.unavailable().isEmpty())
            GTEST_SKIP() << app.unavailable().toStdString();
        // Both files get the same bytes, so a reader that refuses the first one still has to cope
        // with the second. The file object ends with each round, which writes the bytes out before
        // the process starts.
        for (const char *file : {"LastUserLoginDetails.plist", "ApplicationPreferences.plist"}) {
            const QString path = app.home() + QStringLiteral("/.orvane/") + QLatin1String(file);
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(c.bytes);
        }
        const UnprivilegedApplication::Run run = app.run({"--startup-check"});
        ASSERT_TRUE(run.finished);
        // A crash or a start that never ends would show here or in the check before it. The two
        // checks after it are the ones an ordinary first start passes.
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        EXPECT_TRUE(run.standardOutput.contains("visible=1")) << run.standardOutput.toStdString();
        EXPECT_TRUE(run.standardOutput.contains("content=mNewLoginView")) << run.standardOutput.toStdString();
    }
}
