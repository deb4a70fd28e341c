#pragma once

#include "DaemonStandIn.h"
#include "EventLoopWait.h"
#include "ScreenReader.h"
#include "SyncDaemonStandIn.h"
#include "TestEnvironment.h"
#include "WebServiceStandIn.h"
#include "ZarnStandIn.h"

#include <QAccessible>
#include <QFile>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <sys/stat.h>

class ApplicationStartUp;
class OpenedPages;
class QTimer;

// A user's road through the started application.
//
// The application starts in this process through the executable's own
// start-up, against the stand-ins: the daemon, the transfer utility, the web
// service and the sync daemon (on the program's private session bus). A road
// then does what a user does, through what a screen reader offers: it finds
// each control by its accessible name (ScreenReader) and acts on it only
// through its accessible actions, then judges what reached the stand-ins,
// what was written and what the window shows.
//
//   class BackupRoad : public Road {};
//   TEST_F(BackupRoad, BackupNowStartsAnOnlineBackup)
//   {
//       signIn();                        // through the form, as account()
//       showTab("Backup");
//       press("Backup Now");
//       ASSERT_TRUE(daemonReceived("clientCoreOperation"));
//   }
//
// A control that opens a modal window (a question, a dialog) blocks the
// road's own steps until it closes, so its steps are armed first:
//
//   answer("Would you like to proceed?", "Yes");   // once that text shows
//   press("Disconnect");
//
// A modal window that nothing armed for ends the road with a failure that
// names what it showed.
class Road : public ::testing::Test {
public:
    // The account the stand-ins serve.
    enum class AccountKind { Storage, Deduplicated, Legacy };
    struct Account {
        AccountKind kind = AccountKind::Deduplicated;
        // A storage account that is a sub-account of another.
        bool subAccount = false;
        QString userName = QStringLiteral("alice@example.com");
        QString password = QStringLiteral("secret-1");
        bool twoStep = false;
        QString verificationCode = QStringLiteral("123456");
    };

protected:
    Road();
    ~Road() override;

    void SetUp() override;
    void TearDown() override;

    // Before start(): the account the stand-ins answer for; serveAccount()
    // answers for a changed one, before the next signIn().
    Account &account() { return mAccount; }
    void serveAccount();

    // Starts the application the way the executable does; the sign-in form
    // is shown.
    void start();
    // start() when needed, then signs in through the form; returns once the
    // signed-in window shows its tabs and the daemon heard the sign-in (again,
    // after a sign-out).
    void signIn();
    // Before signIn(): the road then writes account files of its own. A
    // first sign-in ticks the home's usual folders a few seconds later and
    // saves that choice in the background; signIn() then also waits until
    // that save is written, as it would land on a file planted sooner.
    void plantsAccountFiles() { mPlantsAccountFiles = true; }

    // Finding, waiting until the control is shown; a road fails, naming what
    // was shown instead, when it never is.
    QAccessibleInterface *find(const QString &name, QAccessible::Role role = QAccessible::NoRole);
    bool isShown(const QString &name, QAccessible::Role role = QAccessible::NoRole);
    // The text a control shows (its value, or a label's text).
    QString valueOf(const QString &name, QAccessible::Role role = QAccessible::NoRole);

    // Acting.
    // A role tells a button from a tab or row of the same name.
    void press(const QString &name, QAccessible::Role role = QAccessible::NoRole);
    void toggle(const QString &name);
    void setText(const QString &name, const QString &text);
    void setValue(const QString &name, double value);
    // Types into the field that has the keyboard focus (a cell's editor just
    // opened, say) and confirms with Return, as a user does.
    void enterText(const QString &text);
    // Gives the named field the keyboard focus, then types and confirms as above.
    void enterText(const QString &name, const QString &text);
    // Presses the keys of the text, one by one, wherever the keyboard focus
    // is (nothing named), as a user types into the window in front; "\n"
    // is the Return key.
    void typeKeys(const QString &text);
    // The name of the control that has the keyboard focus; empty when none has.
    QString focusedControl() const;
    // Opens the pop-up and chooses the item, as a keyboard does in its list.
    void choose(const QString &popUp, const QString &item);
    // Chooses as above where the application may refuse the item and show
    // another: the pop-up is not checked for the item afterwards. Returns
    // the pop-up.
    QAccessibleInterface *chooseMaybeRefused(const QString &popUp, const QString &item);
    // The items a pop-up offers.
    QStringList itemsOf(const QString &popUp);
    // Shows a tab of the main window's tab list.
    void showTab(const QString &title);
    // Selects the row named rowName (its cell in any column) in a table or
    // list, or among a tree's top rows, as a screen reader selects it.
    void selectRow(const QString &view, const QString &rowName);
    // Goes down the tree by the names of the rows, expanding each on the
    // way, as the keyboard does: the last one is the current row. Returns
    // the view's widget.
    QWidget *goToRow(const QString &view, const QStringList &path);
    // Goes down the tree by the names of the rows, expanding each on the
    // way, and ticks the last one's check box as the keyboard does (space
    // on the current row).
    void tick(const QString &view, const QStringList &path);
    // Goes down the tree the same way and opens the last row's context menu
    // as the keyboard does (the menu key on the current row); then
    // pressMenuItem chooses one of its items.
    void openContextMenu(const QString &view, const QStringList &path);
    void pressMenuItem(const QString &name);
    // Opens a menu of the menu bar by its title, as the keyboard does; then
    // pressMenuItem chooses one of its items.
    void openMenu(const QString &title);

    // Arms steps for the next time a control of that name (and role, when
    // given: StaticText for a text shown) is shown, in a modal window, which
    // blocks the road's own steps until it closes, or in any other; the
    // steps run once.
    void whenShown(const QString &name, std::function<void()> steps, QAccessible::Role role = QAccessible::NoRole);
    // Arms the answer to a question: once its text shows, the button is
    // pressed.
    void answer(const QString &question, const QString &button);
    // Whether every armed step ran.
    bool armedStepsRan() const;
    // Forgets the armed steps that have not run: what they waited for was
    // not to come.
    void forgetStepsNotRun();

    // What reached the stand-ins.
    bool daemonReceived(const QString &type, int count = 1);
    QList<QVariantMap> daemonData(const QString &type) const;
    // The utility runs whose arguments hold every text of when.
    QList<ZarnStandIn::Received> utilityRuns(const QStringList &when) const;

    // The monitor's starts, each with the request file it found (or null):
    // {"args": [...], "request": text}.
    QList<QJsonObject> monitorStarts() const;

    // The application's trace as written so far.
    QString applicationTrace() const;
    // A file of the application's file table.
    QString applicationFile(int number) const;
    // The pages and folders the application opened, in order.
    QList<QUrl> openedPages() const;

    // The home the road program runs in, its account's own (under "/home"
    // where the machine has it): HOME until env puts its own in its place.
    const QString accountHome = qEnvironmentVariable("HOME");
    TestEnvironment env;
    WebServiceStandIn web;
    DaemonStandIn daemon;
    std::unique_ptr<ZarnStandIn> zarn;
    std::unique_ptr<SyncDaemonStandIn> syncDaemon;

    // Ends the road with the failure unless condition holds.
    void check(bool condition, const QString &failure);

private:
    QAccessibleInterface *findEnabled(const QString &name, QAccessible::Role role = QAccessible::NoRole);
    void watchModalWindows();
    QAccessibleInterface *findOne(const QString &name, QAccessible::Role role, bool *many);
    QString failureContext() const;

    Account mAccount;
    std::unique_ptr<ApplicationStartUp> mStartUp;
    std::unique_ptr<OpenedPages> mOpenedPages;
    struct Armed {
        QString name;
        QAccessible::Role role = QAccessible::NoRole;
        std::function<void()> steps;
        bool ran = false;
    };
    QList<std::shared_ptr<Armed>> mArmed;
    QTimer *mWatch = nullptr;
    bool mRunningArmed = false;
    bool mStopped = false;
    bool mPlantsAccountFiles = false;
};

// Keeps a folder of the application's from taking new files while it lives:
// the files in it read as before, and none can be written anew or replaced.
class FolderTakingNoFiles {
public:
    explicit FolderTakingNoFiles(const QString &folder)
        : mPath(QFile::encodeName(folder))
    {
        struct stat info {};
        mHeld = ::stat(mPath.constData(), &info) == 0 && ::chmod(mPath.constData(), 0555) == 0;
        mMode = info.st_mode & 07777;
    }
    ~FolderTakingNoFiles() { release(); }
    FolderTakingNoFiles(const FolderTakingNoFiles &) = delete;
    FolderTakingNoFiles &operator=(const FolderTakingNoFiles &) = delete;

    bool held() const { return mHeld; }
    // The folder takes files again, with the mode it had.
    void release()
    {
        if (mHeld)
            ::chmod(mPath.constData(), mMode);
        mHeld = false;
    }

private:
    QByteArray mPath;
    mode_t mMode = 0;
    bool mHeld = false;
};
