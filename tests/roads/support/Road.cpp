#include "Road.h"

#include "OpenedPages.h"
#include "PlistReadBack.h"

#include "foundation/config/OVSupportFileManager.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "session/AccountFiles.h"
#include "shell/ApplicationStartUp.h"
#include "shell/OVMainController.h"

#include "TestBuildPaths.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <stdexcept>

namespace {

using Reply = WebServiceStandIn::Reply;
using ZRun = ZarnStandIn::Run;

const QString kUserList = QStringLiteral("/cgi-bin/v1/user-list.cgi");
const QString kUserDetails = QStringLiteral("/cgi-bin/v1/user-details.cgi");
const QString kSendCode = QStringLiteral("/orvane/twofa/v1/sendOTP");
const QString kVerifyCode = QStringLiteral("/orvane/twofa/v1/verifyOTP");

// The servers' names are ones this machine answers itself: a name sent to
// its resolver would reach outside it (and, with a slow resolver, hold the
// request that names it).
QByteArray detailsReply(const Road::Account &account)
{
    // A legacy account gets its whole reply here, so twoStep and subAccount have no effect on it.
    if (account.kind == Road::AccountKind::Legacy)
        return "<root><login acctype=\"ORVANE\" accstat=\"A\" Username=\"alice\" mappeduser=\"a\" "
               "mappedusername=\"alice\" server2=\"localhost\" plan=\"Basic\" quota=\"10737418240\" "
               "quota_used=\"1073741824\"/></root>";
    // The account status carries the two-step choice: "Y" when twoStep is set, "A" otherwise. A
    // Deduplicated sub-account with two steps thus gets accstat="Y" followed by dedup="on" and
    // addtl_account="1".
    QByteArray attributes = "acctype=\"RIDUZA\" accstat=\"" + QByteArray(account.twoStep ? "Y" : "A")
                          + "\" Username=\"alice\" Password=\"pw1\" zarnsrvr=\"localhost\" "
                            "zarnsrvrip=\"127.0.0.1\" zarnwebsrvr=\"localhost\" zarnwebsrvrip=\"127.0.0.1\" "
                            "plan=\"Basic\" plan_type=\"1\" cnfgstat=\"SET\" enctype=\"DEFAULT\" "
                            "OrvaneQuota=\"10737418240\" OrvaneQuotaUsed=\"1073741824\"";
    if (account.kind == Road::AccountKind::Deduplicated)
        attributes += " dedup=\"on\"";
    if (account.subAccount)
        attributes += " addtl_account=\"1\"";
    return "<root><login " + attributes + "/></root>";
}

// Delivers the press and the release straight to the target and returns once both are handled.
// Keyboard focus plays no part in where they go, so callers whose keys belong to the focused
// control must look that control up themselves.
void sendKey(QWidget *target, int key, const QString &typed = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, typed);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, typed);
    QApplication::sendEvent(target, &release);
}

// The keyboard's way to a row of a list, table or tree: to the top, then down.
void goDownTo(QWidget *target, int row)
{
    // Home comes first so that the number of Down presses does not depend on the row that was
    // current before. Rows count from zero: row 0 takes no Down, row 2 takes two.
    sendKey(target, Qt::Key_Home);
    for (int i = 0; i < row; ++i)
        sendKey(target, Qt::Key_Down);
}

} // namespace

// Ends a road at its first failure: what follows a step that did not happen
// would only wait and fail again.
struct RoadStop : std::runtime_error {
    RoadStop() : std::runtime_error("the road stopped at a failed step") {}
};

Road::Road() = default;

// Defined here and not in the header because the header only forward-declares ApplicationStartUp
// and OpenedPages, and a unique_ptr needs the complete type to delete what it holds.
Road::~Road() = default;

void Road::SetUp()
{
    // The shared folders as an installation lays them out.
    ASSERT_TRUE(QDir().mkpath(env.appRoot() + QStringLiteral("/Logs")));
    ASSERT_TRUE(web.start());
    web.pointServiceKeysAt(env);
    // Every other host of the service too: a road reaches nothing outside
    // this machine.
    const QString base = web.url().toString();
    for (const char *key : {"PartnerWebSiteHostURL", "NewDeviceNoticeHostURL", "BackupSummaryHostURL", "HelpPagesHostURL"})
        env.setKey(QString::fromLatin1(key), base);
    // These keys take the host and port alone, where the ones above take the whole base address.
    for (const char *key : {"SisterServiceWebDAVHost", "SisterServiceWebHost", "LegacyPrimaryWebHost", "LegacySecondWebHost",
                            "LegacyThirdWebHost", "LegacyFixedAppHost"})
        env.setKey(QString::fromLatin1(key), web.hostAndPort());
    // The port file's path comes from the environment's own keys, so daemon and application look
    // at the same file.
    ASSERT_TRUE(daemon.start(env.keys().value(QStringLiteral("TCPPortFile")).toString()));
    zarn = std::make_unique<ZarnStandIn>(env);
    // A legacy account's tunnel is never started by a road.
    env.setKey(QStringLiteral("STunnelPath"), QStringLiteral("/bin/true"));
    syncDaemon = std::make_unique<SyncDaemonStandIn>();
    // The monitor takes its request files from the shared folder.
    env.setKey(QStringLiteral("MonitorExecPath"), testStandInsDir() + QStringLiteral("/orvane-monitor-standin"));
    qputenv("ORVANE_MONITOR_STANDIN_DIR", env.appRoot().toUtf8());
    mOpenedPages = std::make_unique<OpenedPages>();
    watchModalWindows();
}

void Road::TearDown()
{
    // A failed road tells what the application traced last.
    if (HasFailure()) {
        // Keeps at most the last 40 lines: of 100 lines mid() starts at 60, of 12 the difference
        // is negative and qMax starts it at 0.
        const QStringList lines = applicationTrace().split(QLatin1Char('\n'));
        std::fprintf(stderr, "--- the application's trace, last lines ---\n%s\n",
                     qPrintable(lines.mid(qMax(0, int(lines.size()) - 40)).join(QLatin1Char('\n'))));
    }
    // A stopped road leaves armed steps behind as a matter of course, and its failure is already
    // told. Only a road that ran to its end is held to having used every step it armed.
    if (!mStopped) {
        EXPECT_TRUE(armedStepsRan()) << "steps were armed for a control that was never shown";
    }
    // GoogleTest calls TearDown even after a failed ASSERT in SetUp, so the timer and the
    // application may not exist yet. The timer belongs to qApp and its callback holds this road,
    // so it must stop before the road goes.
    if (mWatch)
        mWatch->stop();
    // The application closes as the session ends it.
    if (mStartUp) {
        for (QWidget *window : QApplication::topLevelWidgets())
            window->hide();
        mStartUp.reset();
    }
}

void Road::serveAccount()
{
    web.setReply(kUserList, Reply::ok("alice:Active"));
    web.setReply(kUserDetails, Reply::ok(detailsReply(mAccount)));
    if (mAccount.twoStep) {
        web.setReply(kSendCode, Reply::ok(R"({"enabled":true,"status":1,"email":"a***@example.com"})"));
        web.setReply(kVerifyCode, Reply::ok(R"({"error":0})"));
    }
    // A new computer on an account without devices: the sign-in creates one.
    zarn->answer({QStringLiteral("--list-device")},
                 ZRun::printing({"connection established\n", "No devices found\n"}));
    zarn->answer({QStringLiteral("--create-bucket")},
                 ZRun::printing({"<bucket device_id=\"n1\" server_root=\"srvroot\" />\n"}));
}

void Road::start()
{
    // A second call keeps the running application and does not serve the account again. A road
    // that changes account() between two sign-ins therefore calls serveAccount() itself.
    if (mStartUp)
        return;
    serveAccount();
    qputenv("ORVANE_DELAY_SCALE", "0");
    mStartUp = std::make_unique<ApplicationStartUp>(*qApp);
    check(mStartUp->start(), QStringLiteral("the application did not start"));
    mStartUp->showMainWindow();
    // Used for its waiting: find() returns once the button is shown and ends the road if it never
    // is.
    find(QStringLiteral("Sign in"), QAccessible::PushButton);
}

void Road::signIn()
{
    // A folder of the usual ones, for the first choice to show in the set file.
    const QString documents = env.home() + QStringLiteral("/Documents");
    // The folder has to exist before the application starts, because the wait at the end of
    // signIn() looks for exactly this path in the saved set.
    if (mPlantsAccountFiles)
        check(QDir().mkpath(documents), QStringLiteral("no folder at ") + documents);
    start();
    setText(QStringLiteral("Username"), mAccount.userName);
    setText(QStringLiteral("Password"), mAccount.password);
    // Armed before the button is pressed, because a modal window asking for the code would keep
    // press() from returning and the steps below it from running.
    if (mAccount.twoStep) {
        whenShown(QStringLiteral("Verification code"), [this] {
            setText(QStringLiteral("Verification code"), mAccount.verificationCode);
            press(QStringLiteral("Verify"));
        });
    }
    // A sign-in after a sign-out in the same run is told the daemon again.
    const qsizetype toldBefore = daemon.receivedOfType(QStringLiteral("NormalLogin")).size();
    // The count taken above makes the wait ask for a new message: after one earlier sign-in
    // toldBefore is 1, and only a second NormalLogin satisfies it. Taken after the press, it could
    // already include the message waited for.
    press(QStringLiteral("Sign in"));
    check(waitForCondition(
              [&] { return daemon.receivedOfType(QStringLiteral("NormalLogin")).size() > toldBefore || mStopped; }),
          QStringLiteral("the daemon heard no sign-in; shown:\n") + failureContext());
    if (!mPlantsAccountFiles)
        return;
    const QString setFile = applicationFile(ApplicationFile::BackupsetPath);
    // Both halves are needed. The folder in the file shows that the first choice was written, and
    // the absence of pending saves shows that no further write is queued that could land on a file
    // the road plants next.
    check(waitForCondition([&] {
              return mStopped
                     || (PlistReadBack::root(setFile).toList().contains(documents)
                         && !AccountFiles::of(mStartUp->controller()).hasPendingSaves());
          }),
          QStringLiteral("the first sign-in's own choice of folders was never saved to ") + setFile);
}

// --- Finding ---

QAccessibleInterface *Road::findOne(const QString &name, QAccessible::Role role, bool *many)
{
    const QList<QAccessibleInterface *> found = ScreenReader::findAll(name, role);
    *many = found.size() > 1;
    return found.isEmpty() ? nullptr : found.first();
}

// The order of the tests matters. Once mStopped is set, by an earlier failure or by the modal
// watch, even a condition that holds throws, so the road ends at its next check without a second
// failure being reported. Returning normally means the condition held, which is why callers use
// their pointers straight afterwards.
void Road::check(bool condition, const QString &failure)
{
    if (mStopped)
        throw RoadStop();
    if (condition)
        return;
    ADD_FAILURE() << failure.toStdString();
    mStopped = true;
    throw RoadStop();
}

QAccessibleInterface *Road::find(const QString &name, QAccessible::Role role)
{
    QAccessibleInterface *control = nullptr;
    bool many = false;
    // The search is repeated while events are processed, so a control that appears late is still
    // found. A stopped road ends the wait early, and the check that follows then throws.
    const bool shown = waitForCondition([&] {
        control = findOne(name, role, &many);
        return control != nullptr || mStopped;
    });
    check(shown && control, QStringLiteral("no control \"%1\" (%2) is shown; shown:\n%3")
                                .arg(name, ScreenReader::roleName(role), failureContext()));
    // Two matches are a failure and not a choice of the first, since acting on the wrong one would
    // make a later judgement meaningless. Passing a role narrows the search.
    check(!many, QStringLiteral("more than one control is named \"%1\"").arg(name));
    return control;
}

bool Road::isShown(const QString &name, QAccessible::Role role)
{
    return !ScreenReader::findAll(name, role).isEmpty();
}

QString Road::valueOf(const QString &name, QAccessible::Role role)
{
    QAccessibleInterface *control = find(name, role);
    if (!control)
        return QString();
    const QString value = control->text(QAccessible::Value);
    // A control without a value, such as a label, is read by its name. An empty input field
    // therefore gives its name too, not an empty string.
    return value.isEmpty() ? control->text(QAccessible::Name) : value;
}

QString Road::failureContext() const
{
    return ScreenReader::describeShown();
}

// --- Acting ---

namespace {

bool acts(QAccessibleInterface *control, const QString &action)
{
    return control && control->actionInterface() && control->actionInterface()->actionNames().contains(action);
}

} // namespace

QAccessibleInterface *Road::findEnabled(const QString &name, QAccessible::Role role)
{
    QAccessibleInterface *control = find(name, role);
    check(!control->state().disabled, QStringLiteral("\"%1\" is disabled").arg(name));
    return control;
}

void Road::press(const QString &name, QAccessible::Role role)
{
    QAccessibleInterface *control = findEnabled(name, role);
    check(acts(control, QAccessibleActionInterface::pressAction()), QStringLiteral("\"%1\" cannot be pressed").arg(name));
    // If the action opens a modal window, this call returns only after that window closes.
    // Whatever has to happen inside it must be armed with whenShown() or answer() before the
    // press.
    control->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

void Road::toggle(const QString &name)
{
    QAccessibleInterface *control = findEnabled(name);
    check(acts(control, QAccessibleActionInterface::toggleAction()), QStringLiteral("\"%1\" cannot be toggled").arg(name));
    control->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
}

void Road::setText(const QString &name, const QString &text)
{
    QAccessibleInterface *control = findEnabled(name);
    check(!control->state().readOnly, QStringLiteral("\"%1\" is read-only").arg(name));
    QAccessibleEditableTextInterface *editable = control->editableTextInterface();
    check(editable != nullptr, QStringLiteral("\"%1\" takes no text").arg(name));
    // The range covers everything the field holds, so the new text replaces the old instead of
    // being added: with "abc" in it, positions 0 to 3 are replaced. A control without a text
    // interface is measured by its value.
    const int length = control->textInterface() ? control->textInterface()->characterCount()
                                                : int(control->text(QAccessible::Value).size());
    editable->replaceText(0, length, text);
}

void Road::enterText(const QString &text)
{
    QAccessibleInterface *field = nullptr;
    // Waits because a cell's editor may take the focus only after events are processed. The
    // focused widget is looked up again on each try, and one that takes no editable text does not
    // count.
    check(waitForCondition([&] {
              QWidget *focus = QApplication::focusWidget();
              field = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
              return field && field->editableTextInterface();
          }),
          QStringLiteral("no field has the keyboard focus"));
    const int length = field->textInterface() ? field->textInterface()->characterCount() : 0;
    field->editableTextInterface()->replaceText(0, length, text);
    sendKey(ScreenReader::widgetOf(field), Qt::Key_Return);
}

void Road::enterText(const QString &name, const QString &text)
{
    QAccessibleInterface *field = findEnabled(name);
    check(acts(field, QAccessibleActionInterface::setFocusAction()),
          QStringLiteral("\"%1\" cannot take the keyboard focus").arg(name));
    field->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    enterText(text);
}

void Road::typeKeys(const QString &text)
{
    for (const QChar character : text) {
        // The focus is read anew for each character, as a key may move it or open another window;
        // the next key then goes where a user's would.
        QWidget *focus = QApplication::focusWidget();
        check(focus != nullptr, QStringLiteral("no control has the keyboard focus"));
        const bool enter = character == QLatin1Char('\n');
        // Qt's key codes for Latin letters equal their capitals, so "a" is sent as key 65
        // (Qt::Key_A) with the text "a". The text keeps the case, while no Shift modifier is sent
        // for a capital.
        const int key = enter ? int(Qt::Key_Return) : int(character.toUpper().unicode());
        sendKey(focus, key, enter ? QStringLiteral("\r") : QString(character));
    }
}

QString Road::focusedControl() const
{
    QWidget *focus = QApplication::focusWidget();
    QAccessibleInterface *control = focus ? QAccessible::queryAccessibleInterface(focus) : nullptr;
    return control ? control->text(QAccessible::Name) : QString();
}

void Road::setValue(const QString &name, double value)
{
    QAccessibleInterface *control = findEnabled(name);
    check(control->valueInterface() != nullptr, QStringLiteral("\"%1\" takes no value").arg(name));
    control->valueInterface()->setCurrentValue(value);
}

QAccessibleInterface *Road::chooseMaybeRefused(const QString &popUp, const QString &item)
{
    QAccessibleInterface *control = findEnabled(popUp, QAccessible::ComboBox);
    // In Qt's accessibility tree the first child of a combo box is its list, whose children are
    // the items.
    QAccessibleInterface *list = control->childCount() > 0 ? control->child(0) : nullptr;
    check(list != nullptr, QStringLiteral("\"%1\" has no list").arg(popUp));
    int row = -1;
    QStringList items;
    for (int i = 0; i < list->childCount(); ++i) {
        items << list->child(i)->text(QAccessible::Name);
        // The first of several equal items wins. With Daily, Weekly and Monthly on offer, Weekly
        // gives row 1, which becomes Home, one Down and Return below. The loop runs on to the end
        // so that the failure message can name every item.
        if (items.last() == item && row < 0)
            row = i;
    }
    check(row >= 0, QStringLiteral("\"%1\" offers no \"%2\", only: %3").arg(popUp, item, items.join(QStringLiteral(", "))));
    control->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    QWidget *listWidget = ScreenReader::widgetOf(list);
    // The keys must not be sent before the list is open, as the choice depends on the open list
    // handling them.
    check(listWidget && waitForCondition([listWidget] { return listWidget->isVisible(); }),
          QStringLiteral("the list of \"%1\" did not open").arg(popUp));
    // Qt's list of a pop-up selects an item for a screen reader without
    // choosing it; a keyboard user goes down the list and confirms.
    goDownTo(listWidget, row);
    sendKey(listWidget, Qt::Key_Return);
    return control;
}

void Road::choose(const QString &popUp, const QString &item)
{
    QAccessibleInterface *control = chooseMaybeRefused(popUp, item);
    // Judged by what the pop-up shows afterwards, so an item the application turned down ends the
    // road here. chooseMaybeRefused() leaves this out for roads that expect a refusal.
    check(control->text(QAccessible::Value) == item, QStringLiteral("\"%1\" shows \"%2\", not the chosen \"%3\"")
                                                       .arg(popUp, control->text(QAccessible::Value), item));
}

QStringList Road::itemsOf(const QString &popUp)
{
    QAccessibleInterface *control = find(popUp, QAccessible::ComboBox);
    QAccessibleInterface *list = control->childCount() > 0 ? control->child(0) : nullptr;
    QStringList items;
    for (int i = 0; list && i < list->childCount(); ++i)
        items << list->child(i)->text(QAccessible::Name);
    return items;
}

void Road::showTab(const QString &title)
{
    selectRow(QStringLiteral("Tabs"), title);
}

void Road::selectRow(const QString &view, const QString &rowName)
{
    QAccessibleInterface *table = ScreenReader::readAfresh(find(view));
    QAccessibleInterface *cell = nullptr;
    check(waitForCondition([&] {
              // The view is read again on each try, so rows that arrive during the wait are seen,
              // and the search stays within this view.
              table = ScreenReader::readAfresh(table);
              const QList<QAccessibleInterface *> cells = ScreenReader::findAll(rowName, QAccessible::NoRole, table);
              cell = cells.isEmpty() ? nullptr : cells.first();
              return cell != nullptr;
          }),
          QStringLiteral("\"%1\" shows no row \"%2\"").arg(view, rowName));
    check(acts(cell, QAccessibleActionInterface::toggleAction()), QStringLiteral("the row \"%1\" cannot be selected").arg(rowName));
    // The action toggles, so using it on a row that is already selected would take the selection
    // away.
    if (!cell->state().selected)
        cell->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    // Qt's tree takes a row's number within its folder for the row's number
    // in the whole tree, and selects another row: a row inside a folder is
    // reached by the keyboard instead (goToRow).
    check(cell->state().selected, QStringLiteral("selecting the row \"%1\" of \"%2\" selected another row").arg(rowName, view));
}

// Works level by level: wait for the row, go down to it, open it, then look for the next name. For
// a path of two names found at rows 2 and 5, the keys are Home, two Downs and Right, then Home and
// five Downs. The last row is left as it is, not expanded. An empty path only gives the view the
// focus.
QWidget *Road::goToRow(const QString &view, const QStringList &path)
{
    QAccessibleInterface *table = ScreenReader::readAfresh(find(view));
    check(table->tableInterface() != nullptr, QStringLiteral("\"%1\" is not a table or tree").arg(view));
    QWidget *widget = ScreenReader::widgetOf(table);
    // Qt's tables and trees offer no actions of their own: the keys go to
    // the view, as a keyboard user's focus does.
    if (QAccessibleActionInterface *actions = table->actionInterface())
        actions->doAction(QAccessibleActionInterface::setFocusAction());
    else if (widget)
        widget->setFocus(Qt::OtherFocusReason);
    // The row named so, once its folder's listing came in.
    const auto rowNamed = [&table](const QString &name) -> QAccessibleInterface * {
        const QList<QAccessibleInterface *> cells = ScreenReader::findAll(name, QAccessible::NoRole, table);
        // The first match counts, wherever it stands in the tree, and something found that is not
        // a table cell is taken as the row not being there yet.
        return !cells.isEmpty() && cells.first()->tableCellInterface() ? cells.first() : nullptr;
    };
    for (int depth = 0; depth < path.size(); ++depth) {
        const QString &name = path.at(depth);
        int row = -1;
        const bool listed = waitForCondition([&] {
            table = ScreenReader::readAfresh(table);
            if (QAccessibleInterface *cell = rowNamed(name)) {
                // This number is used as the count of Down presses from the top of the view, so it
                // is taken afresh for each level: opening a folder moves the rows below it.
                row = cell->tableCellInterface()->rowIndex();
                return true;
            }
            // The application may list the tree afresh, its folders folded,
            // while the road goes down it: the folder is opened again, as a
            // user opens it again.
            QAccessibleInterface *folder = depth > 0 ? rowNamed(path.at(depth - 1)) : nullptr;
            // Only a folded parent gets keys. Pressing Right on a folder that is already open
            // could move the current row instead of waiting for the listing.
            if (folder && !folder->state().expanded) {
                goDownTo(widget, folder->tableCellInterface()->rowIndex());
                sendKey(widget, Qt::Key_Right);
            }
            return false;
        });
        check(listed, QStringLiteral("\"%1\" shows no row \"%2\"; shown:\n%3").arg(view, name, ScreenReader::describeShown()));
        goDownTo(widget, row);
        if (depth + 1 < path.size())
            sendKey(widget, Qt::Key_Right);
    }
    return widget;
}

void Road::tick(const QString &view, const QStringList &path)
{
    // Space acts on the current row, which goToRow() has just made the last one of the path.
    sendKey(goToRow(view, path), Qt::Key_Space);
}

void Road::openContextMenu(const QString &view, const QStringList &path)
{
    QWidget *widget = goToRow(view, path);
    // What the menu key becomes: the keyboard's context menu of the
    // focused view, at its current row.
    const QPoint at = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    // The event carries the same point twice, in the widget's own coordinates and in the screen's,
    // because a handler may use either.
    QContextMenuEvent menu(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &menu);
}

void Road::openMenu(const QString &title)
{
    QAccessibleInterface *menu = findEnabled(title, QAccessible::MenuItem);
    check(acts(menu, QAccessibleActionInterface::showMenuAction()), QStringLiteral("\"%1\" opens no menu").arg(title));
    menu->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
}

void Road::pressMenuItem(const QString &name)
{
    QAccessibleInterface *item = nullptr;
    check(waitForCondition([&] {
              const QList<QAccessibleInterface *> items = ScreenReader::findAll(name, QAccessible::MenuItem);
              // Unlike find(), this takes the first of several items of that name, so the same
              // item shown in two menus does not end the road.
              item = items.isEmpty() ? nullptr : items.first();
              return item != nullptr;
          }),
          QStringLiteral("no menu shows \"%1\"; shown:\n%2").arg(name, failureContext()));
    check(!item->state().disabled, QStringLiteral("\"%1\" is disabled").arg(name));
    check(acts(item, QAccessibleActionInterface::pressAction()), QStringLiteral("\"%1\" cannot be pressed").arg(name));
    item->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// --- Armed steps and modal windows ---

void Road::whenShown(const QString &name, std::function<void()> steps, QAccessible::Role role)
{
    // Shared ownership keeps the object in place while its steps run, even if those steps arm
    // others and the list moves its contents.
    auto armed = std::make_shared<Armed>();
    armed->name = name;
    armed->role = role;
    armed->steps = std::move(steps);
    mArmed << armed;
}

bool Road::armedStepsRan() const
{
    // True as well when nothing was armed, so a road without modal windows passes TearDown's test.
    return std::all_of(mArmed.cbegin(), mArmed.cend(), [](const auto &armed) { return armed->ran; });
}

void Road::forgetStepsNotRun()
{
    mArmed.removeIf([](const auto &armed) { return !armed->ran; });
}

void Road::watchModalWindows()
{
    // Runs in every event loop, the modal windows' own included: it is how
    // a road's armed steps act inside a window that blocks its other steps.
    mWatch = new QTimer(qApp);
    // A short interval keeps armed steps close behind the window they wait for. Each tick runs at
    // most one armed entry.
    mWatch->setInterval(5);
    auto modalSince = std::make_shared<QElapsedTimer>();
    auto modal = std::make_shared<QPointer<QWidget>>();
    QObject::connect(mWatch, &QTimer::timeout, mWatch, [this, modalSince, modal] {
        // Steps wait for controls in event loops of their own, where this timer keeps firing. The
        // flag keeps a second entry from starting in the middle of the first, and it also suspends
        // the deadline for modal windows meanwhile.
        if (mRunningArmed)
            return;
        for (const std::shared_ptr<Armed> &armed : mArmed) {
            // Entries are tried in the order they were armed. Of two armed for the same text, the
            // first runs first, and the second runs on a later tick, as soon as that text is found
            // shown.
            if (armed->ran || ScreenReader::findAll(armed->name, armed->role).isEmpty())
                continue;
            // Marked before the steps run, so an entry whose steps fail still counts as run and is
            // not tried again.
            armed->ran = true;
            mRunningArmed = true;
            // An exception must not pass through Qt's event dispatch, so it ends here. mStopped
            // stays set, and the road's own next check() throws again once the window has closed.
            try {
                armed->steps();
            } catch (const RoadStop &) {
                // The failure is told; the window that waited for the steps
                // closes so that the road can end.
                if (QWidget *active = QApplication::activeModalWidget())
                    active->close();
            }
            mRunningArmed = false;
            // Leaving the loop after one entry also matters because its steps may have added to
            // mArmed, which would invalidate the iteration.
            return;
        }
        QWidget *active = QApplication::activeModalWidget();
        // A change of the active modal window restarts the clock, so each window in a series gets
        // the full time. The QPointer turns null when its window is deleted, so a new window at
        // the same address is not taken for the old one.
        if (active != modal->data()) {
            *modal = active;
            modalSince->start();
            return;
        }
        if (active && modalSince->elapsed() > kEventWaitMs && !mStopped) {
            ADD_FAILURE() << "a modal window nothing was armed for stayed open; it shows:\n"
                          << ScreenReader::describeShown(QAccessible::queryAccessibleInterface(active)).toStdString();
            // Every event loop ends, the modal windows' own with them, so
            // that the road's steps stop.
            mStopped = true;
            // Ends the loops that block the road's step. The call that opened the window can then
            // return, and the next check() finds mStopped set and throws.
            QCoreApplication::exit(1);
        }
    });
    mWatch->start();
}

void Road::answer(const QString &question, const QString &button)
{
    // The question is matched as static text, while the button is looked for under any role; a
    // second control named like the button would end the road.
    whenShown(question, [this, button] { press(button); }, QAccessible::StaticText);
}

// --- What reached the stand-ins ---

bool Road::daemonReceived(const QString &type, int count)
{
    // Counts every message of that type so far, not just new ones: after one has arrived, waiting
    // for the next takes a count of 2. Running out of time only returns false, so the caller has
    // to assert the result.
    return waitForCondition([&] { return daemon.receivedOfType(type).size() >= count; });
}

QList<QVariantMap> Road::daemonData(const QString &type) const
{
    QList<QVariantMap> data;
    // A message without data still adds an empty map, so positions here match the order in which
    // the messages came.
    for (const QVariantMap &message : daemon.receivedOfType(type))
        data << message.value(QStringLiteral("data")).toMap();
    return data;
}

QList<ZarnStandIn::Received> Road::utilityRuns(const QStringList &when) const
{
    QList<ZarnStandIn::Received> runs;
    for (const ZarnStandIn::Received &run : zarn->received()) {
        const QStringList arguments = run.effectiveArguments();
        // Each wanted text may be part of any argument, in any order, so "--list" also matches a
        // run with "--list-device". An empty when matches every run.
        const bool matches = std::all_of(when.cbegin(), when.cend(), [&arguments](const QString &wanted) {
            return std::any_of(arguments.cbegin(), arguments.cend(),
                               [&wanted](const QString &argument) { return argument.contains(wanted); });
        });
        if (matches)
            runs << run;
    }
    return runs;
}

QString Road::applicationTrace() const
{
    // Flushed first so that lines the logger still holds are in the file when it is read. A trace
    // that cannot be opened reads as empty.
    HCBackupProgressLogger::progressLogger()->flushAll();
    QFile trace(env.keys().value(QStringLiteral("AppInterfaceTraceFilePath")).toString());
    return trace.open(QIODevice::ReadOnly) ? QString::fromUtf8(trace.readAll()) : QString();
}

QList<QJsonObject> Road::monitorStarts() const
{
    QList<QJsonObject> starts;
    QFile file(env.appRoot() + QStringLiteral("/monitor-calls.jsonl"));
    // Without the file no start has been recorded, so the list is empty and this is not a failure.
    if (!file.open(QIODevice::ReadOnly))
        return starts;
    for (const QByteArray &line : file.readAll().split('\n')) {
        // The newline that ends the last record leaves an empty piece after split(), which would
        // otherwise count as one more start.
        if (!line.isEmpty())
            starts << QJsonDocument::fromJson(line).object();
    }
    return starts;
}

QString Road::applicationFile(int number) const
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

QList<QUrl> Road::openedPages() const
{
    // OpenedPages is made late in SetUp, so it may be absent if an earlier step there failed.
    return mOpenedPages ? mOpenedPages->pages() : QList<QUrl>();
}
