#include "RestoreRoad.h"

#include "foundation/system/HCUtilityProcesses.h"
#include "platform/PropertyList.h"
#include "shell/OVMainWindow.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>
#include <cstdio>

namespace {

using ZRun = ZarnStandIn::Run;

const QString kTrustedCheck = QStringLiteral("/orvane/login/trusted/check/ip");

bool isFolder(const RestoreRoad::Item &item)
{
    // The trailing slash is the sole mark of a folder. Folder items keep the default size 0 and
    // version 1, so the line builders choose what to print for them.
    return item.path.endsWith(QLatin1Char('/'));
}

QString pathOf(const RestoreRoad::Item &item)
{
    // "Docs/" becomes "Docs". With the slash left on, the last component would be empty and
    // parentOf would name the folder as its own parent.
    return isFolder(item) ? item.path.chopped(1) : item.path;
}

QString parentOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // "Docs/c.txt" gives "Docs", while "a.txt" has no slash and gives a null string, which
    // compares equal to the empty name that stands for the root.
    return slash < 0 ? QString() : path.left(slash);
}

QByteArray number(qint64 value)
{
    return QByteArray::number(value);
}

// The listing lines of a folder's children (the utility names them by
// their last component).
QByteArray listingLines(const QList<RestoreRoad::Item> &items, const QString &folder)
{
    QByteArray out;
    for (const RestoreRoad::Item &item : items) {
        const QString path = pathOf(item);
        // Direct children alone pass: the root of backedUp() yields Docs and a.txt, and "Docs"
        // yields c.txt and report.pdf. A folder without children gives empty output.
        if (parentOf(path) != folder)
            continue;
        const bool folderItem = isFolder(item);
        out += "<item fname=\"" + path.section(QLatin1Char('/'), -1).toUtf8() + "\" file_ver=\""
               + number(item.version) + "\" size=\"" + number(folderItem ? 0 : item.size) + "\" restype=\""
               + (folderItem ? "D" : "F") + "\" mod_time=\"2024/01/15 10:00:00\" />\n";
    }
    return out;
}

// Search lines of the items, with their full paths.
QByteArray searchLines(const QList<RestoreRoad::Item> &items, bool inTrash)
{
    QByteArray out;
    // Numbering restarts at 1 in each call, so a ref_id is unique within one answer but not across
    // answers.
    int id = 1;
    for (const RestoreRoad::Item &item : items) {
        const bool folderItem = isFolder(item);
        // Unlike a listing line, a folder here keeps its trailing slash and shows "-" for size and
        // version.
        out += "<item fname=\"/" + pathOf(item).toUtf8() + (folderItem ? "/" : "") + "\" restype=\""
               + (folderItem ? "D" : "F") + "\" size=\"" + (folderItem ? QByteArray("-") : number(item.size))
               + "\" file_ver=\"" + (folderItem ? QByteArray("-") : number(item.version))
               + "\" mod_time=\"2024/01/15 10:00:00\" thumb=\"0\" in_trash=\"" + (inTrash ? "1" : "0")
               + "\" ref_id=\"" + number(id++) + "\" />\n";
    }
    return out;
}

// The stored versions of a file, newest first.
QByteArray versionLines(const RestoreRoad::Item &item)
{
    QByteArray out;
    // Each version gets its own size and day: a.txt, with size 2048 and version 3, prints 2051,
    // 2050 and 2049 bytes on 03/03, 03/02 and 03/01. The day is a literal 0 followed by the
    // version, so versions must stay within 1 to 9.
    for (int version = item.version; version >= 1; --version)
        out += "[2024/03/0" + number(version) + " 05:06:07][  " + number(item.size + version) + "][ "
               + number(version) + "]\n";
    return out;
}

// Folders first by depth, so that a deeper folder's answer is given later
// and wins over its parent's (the stand-in matches parts of arguments).
QStringList foldersByDepth(const QList<RestoreRoad::Item> &items)
{
    // The root goes in first. It ties with top-level folders such as "Docs", as neither holds a
    // slash, and the stable sort then keeps it ahead of them. Were it later, its "::home/" would
    // also match a listing of "::home/Docs" and win.
    QStringList folders{QString()};
    for (const RestoreRoad::Item &item : items)
        if (isFolder(item))
            folders << pathOf(item);
    std::stable_sort(folders.begin(), folders.end(),
                     [](const QString &a, const QString &b) { return a.count(QLatin1Char('/')) < b.count(QLatin1Char('/')); });
    return folders;
}

// A control of the restore tab's views (the tree, search and the trashes),
// not of the window's header.
bool isOnTheRestoreSide(const QWidget *widget)
{
    static const QStringList views = {QStringLiteral("RestoreView"), QStringLiteral("SearchView"),
                                      QStringLiteral("TrashView"), QStringLiteral("TrashDeduplicationView")};
    // The walk starts at the widget itself and climbs its parents, so a control nested at any
    // depth in a view counts. A null widget gives false.
    for (; widget; widget = widget->parentWidget()) {
        if (views.contains(widget->objectName()))
            return true;
    }
    return false;
}

} // namespace

const QString RestoreRoad::kTree = QStringLiteral("Backed-up files");

const QList<RestoreRoad::Item> &RestoreRoad::backedUp()
{
    // A folder needs its own entry ending in "/": foldersByDepth collects just those, so a file
    // under an undeclared folder would have no listing that shows it.
    static const QList<Item> items = {
        {QStringLiteral("Docs/")},
        {QStringLiteral("a.txt"), 2048, 3},
        {QStringLiteral("Docs/c.txt"), 1200, 1},
        {QStringLiteral("Docs/report.pdf"), 40960, 2},
    };
    return items;
}

const QList<RestoreRoad::Item> &RestoreRoad::trashed()
{
    // These paths differ from the ones in backedUp(), because version answers are keyed by path
    // alone and a path in both lists would be answered twice.
    static const QList<Item> items = {
        {QStringLiteral("Old/")},
        {QStringLiteral("old.txt"), 512, 2},
        {QStringLiteral("Old/draft.txt"), 300, 1},
    };
    return items;
}

void RestoreRoad::SetUp()
{
    Road::SetUp();
    // The utility answers every listing (its flag file asks for it), so that
    // one description of the account serves them all.
    ASSERT_TRUE(platform::PropertyList::write(env.keys().value(QStringLiteral("RunCLUCommand")).toString(),
                                              QVariantMap{{QStringLiteral("shouldRunCLUCommand"), 1}},
                                              platform::PlistFormat::Xml));
    // A failed write above returns from SetUp at once, leaving this reply and the utility's
    // answers unregistered.
    web.setReply(kTrustedCheck,
                 WebServiceStandIn::Reply::ok(R"({"message":"SUCCESS","desc":{"is_trusted":true}})"));
    serveFiles();
}

void RestoreRoad::TearDown()
{
    // A failed road tells what the utility was asked.
    if (HasFailure()) {
        // Printed before the base tear-down, so the recorded runs are read while the fixture is
        // still up.
        for (const ZarnStandIn::Received &run : zarn->received())
            std::fprintf(stderr, "utility run: %s\n", qPrintable(run.effectiveArguments().join(QLatin1Char(' '))));
    }
    Road::TearDown();
}

void RestoreRoad::serveFiles()
{
    for (const QString &folder : foldersByDepth(backedUp()))
        zarn->answer({QStringLiteral("--auth-list"), QStringLiteral("::home/") + folder},
                     ZRun::printing({listingLines(backedUp(), folder)}));
    // A trash listing also contains the parts that the plain listing answers look for, so the
    // trash answers have to be registered after them to win.
    for (const QString &folder : foldersByDepth(trashed()))
        zarn->answer({QStringLiteral("--auth-list"), QStringLiteral("--trash"), QStringLiteral("::home/") + folder},
                     ZRun::printing({listingLines(trashed(), folder)}));
    // A search finds the items whose name holds the text typed, or every
    // item below the folder searched from the tree's menu.
    for (const Item &item : backedUp()) {
        // The key is the last component, while the answer carries the full path: "c.txt" is
        // answered with "/Docs/c.txt".
        const QString name = pathOf(item).section(QLatin1Char('/'), -1);
        zarn->answer({QStringLiteral("--search"), name}, ZRun::printing({searchLines({item}, false)}));
    }
    // These come after the answers by name, since a search of "::home/Docs/" also contains the
    // name "Docs" and would otherwise get the folder's single line.
    for (const QString &folder : foldersByDepth(backedUp())) {
        if (folder.isEmpty())
            continue;
        QList<Item> below;
        // The slash in the prefix leaves out the folder itself and any sibling that merely starts
        // with the same letters. Items at every depth below qualify, in contrast to a listing.
        for (const Item &item : backedUp())
            if (pathOf(item).startsWith(folder + QLatin1Char('/')))
                below << item;
        zarn->answer({QStringLiteral("--search"), QStringLiteral("::home/") + folder + QLatin1Char('/')},
                     ZRun::printing({searchLines(below, false)}));
    }
    // One answer serves a trash search whatever its text, and it holds the whole trash. Being the
    // last search answer registered, it wins over those by name.
    zarn->answer({QStringLiteral("--search"), QStringLiteral("--trash")}, ZRun::printing({searchLines(trashed(), true)}));
    for (const QList<Item> *items : {&backedUp(), &trashed()}) {
        for (const Item &item : *items) {
            // Folders have no versions to list. The key has the leading slash that item paths
            // lack, as in "/Docs/c.txt".
            if (!isFolder(item))
                zarn->answer({QStringLiteral("--version-info"), QLatin1Char('/') + pathOf(item)},
                             ZRun::printing({versionLines(item)}));
        }
    }
}

void RestoreRoad::openRestore()
{
    signIn();
    showTab(QStringLiteral("Restore"));
    find(kTree);
    // The root is listed once the account's first folder shows.
    selectRow(kTree, QStringLiteral("Docs"));
}

void RestoreRoad::answerDevices()
{
    QString uid;
    // When no device was made, value(0) supplies a default run, uid stays empty and the check
    // below reports it. The 6 passed to mid is the length of "--uid=".
    for (const QString &argument : utilityRuns({QStringLiteral("--create-bucket")}).value(0).effectiveArguments())
        if (argument.startsWith(QLatin1String("--uid=")))
            uid = argument.mid(6);
    check(!uid.isEmpty(), QStringLiteral("the sign-in made no device for this computer"));
    // The id is used twice, so "n1" also gives the server root "root-n1".
    const auto line = [](const QString &id, const QString &nick, const QString &machine) {
        return QStringLiteral("<device device_id=\"%1\" nick_name=\"%2\" bucket_type=\"D\" server_root=\"root-%1\" "
                              "uid=\"%3\" os=\"Linux\" ip=\"10.0.0.9\" bucket_ctime=\"1700000000\" />\n")
            .arg(id, nick, machine)
            .toUtf8();
    };
    // The first line carries the uid from the sign-in, which ties it to this computer; "MID-9"
    // makes the second a different machine.
    zarn->answer({QStringLiteral("--list-device")},
                 ZRun::printing({line(QStringLiteral("n1"), QStringLiteral("vm"), uid),
                                 line(QStringLiteral("dev-a"), QStringLiteral("Studio"), QStringLiteral("MID-9"))}));
}

void RestoreRoad::openRestoreOnDevices()
{
    // Has to come first, because answerDevices fails the road when no --create-bucket run has been
    // recorded.
    openRestore();
    answerDevices();
}

QVariantMap RestoreRoad::pressRestoreNow(const QString &button)
{
    // Counted before the press, so the count doubles as the index of the new request: with two
    // earlier requests, a third is awaited and entry 2 is returned. An older restore is thus never
    // taken for this one.
    const int before = int(daemon.receivedOfType(QStringLiteral("clientCoreOperation")).size());
    press(button);
    check(daemonReceived(QStringLiteral("clientCoreOperation"), before + 1),
          QStringLiteral("the daemon received no restore; shown:\n") + ScreenReader::describeShown());
    return daemonData(QStringLiteral("clientCoreOperation")).value(before);
}

void RestoreRoad::finishRestore(const QVariantMap &request)
{
    // The operation types and the user name are copied from the request, so both messages describe
    // the very restore that was asked for.
    QVariantMap progress{{QStringLiteral("type"), QStringLiteral("operationProgress")},
                         {QStringLiteral("operationType"), request.value(QStringLiteral("operationType"))},
                         {QStringLiteral("operationDetailedType"), request.value(QStringLiteral("operationDetailedType"))},
                         {QStringLiteral("profileName"), HCUtility::currentConsoleUserName()},
                         {QStringLiteral("userName"), request.value(QStringLiteral("userName"))}};
    progress.insert(QStringLiteral("progressType"), 0);
    progress.insert(QStringLiteral("operationData"), QVariantMap());
    daemon.send(progress);
    // insert replaces the two fields set for the first message and keeps the identifying ones, so
    // both messages belong to the same operation.
    progress.insert(QStringLiteral("progressType"), 6);
    // The figures are fixed, whatever the request held: one file considered, one succeeded, none
    // failed. The 1200 bytes equal the size of Docs/c.txt.
    progress.insert(QStringLiteral("operationData"),
                    QVariantMap{{QStringLiteral("completionStatus"), 0},
                                {QStringLiteral("shouldShowDisplaySummary"), true},
                                {QStringLiteral("statsData"),
                                 QVariantMap{{QStringLiteral("startTime"), QStringLiteral("01-15-2024 10:00:00")},
                                             {QStringLiteral("endTime"), QStringLiteral("01-15-2024 10:00:05")},
                                             {QStringLiteral("fileCountConsideredForEngine"), 1},
                                             {QStringLiteral("fileCountSyncForEngine"), 0},
                                             {QStringLiteral("fileCountSuccessForEngine"), 1},
                                             {QStringLiteral("totalBackedUpFileSizeForEngine"), 1200},
                                             {QStringLiteral("fileCountFailureForEngine"), 0}}}});
    daemon.send(progress);
}

void RestoreRoad::closeSummaryWhenShown(QString *summaryText)
{
    // Arm this before the step that brings up the summary. The steps run later and write through
    // summaryText, so the string it points to must still exist then.
    whenShown(QStringLiteral("Restore Summary"), [this, summaryText] {
        *summaryText = valueOf(QStringLiteral("Restore Summary"));
        // Titles are appended, so a second summary in the same road adds to those of the first.
        for (QAccessibleInterface *window : ScreenReader::windows())
            mWindowTitles << window->text(QAccessible::Name);
        // Pressed last, since the text and the titles can be read only while the summary is open.
        press(QStringLiteral("Close"));
    });
}

void RestoreRoad::answerPutBack(const QStringList &paths)
{
    QByteArray lines;
    for (const QString &path : paths)
        lines += "<item op=\"moved\" fname=\"/" + path.toUtf8() + "\" />\n";
    // The answer is keyed by the option alone, so the lines come back whichever items the run
    // names. An empty list of paths registers empty output.
    zarn->answer({QStringLiteral("--moveto-original")}, ZRun::printing({lines}));
}

void RestoreRoad::answerTrashDeletion(const QStringList &paths)
{
    QByteArray lines;
    for (const QString &path : paths)
        lines += "<item op=\"deleted\" fname=\"/" + path.toUtf8() + "\" />\n";
    // Deleting chosen items and emptying the trash use different options, and both report the same
    // lines.
    for (const QString &option : {QStringLiteral("--deletefrom-trash"), QStringLiteral("--empty-trash")})
        zarn->answer({option}, ZRun::printing({lines}));
}

void RestoreRoad::expectFitsTheWindow()
{
    QAccessibleInterface *main = nullptr;
    for (QAccessibleInterface *window : ScreenReader::windows()) {
        // The main window is recognised by its object name, because dialogs may be among the
        // windows listed.
        if (QWidget *widget = ScreenReader::widgetOf(window); widget && widget->objectName() == QLatin1String("mainWindow"))
            main = window;
    }
    check(main != nullptr, QStringLiteral("no main window is shown"));
    QWidget *window = ScreenReader::widgetOf(main);
    // The view's least size does not grow the window past its default.
    const QSize least = window->minimumSizeHint();
    EXPECT_LE(least.width(), OVMainWindow::kDefaultWidth);
    EXPECT_LE(least.height(), OVMainWindow::kDefaultHeight);
    // Offending controls are gathered first and reported together, so one failure names them all.
    QStringList outside;
    QStringList cut;
    for (QAccessibleInterface *control : ScreenReader::shownControls(main)) {
        // A control with an empty rectangle has no area to place, so it is left out of both tests.
        if (!ScreenReader::isUserControl(control) || control->rect().isEmpty())
            continue;
        const QString shown = QStringLiteral("%1 \"%2\"").arg(ScreenReader::roleName(control->role()),
                                                              control->text(QAccessible::Name));
        // The whole rectangle must lie inside; a control that sticks out in part is reported too.
        // Both rectangles are in screen coordinates, so they compare directly.
        if (!main->rect().contains(control->rect()))
            outside << shown;
        // A button of the restore side squeezed below its least width shows
        // part of its title.
        const QWidget *widget = ScreenReader::widgetOf(control);
        // A button 80 wide whose minimum is 95 counts as cut. Header buttons are exempt from this
        // width test, though not from the one above.
        if (control->role() == QAccessible::Button && widget && isOnTheRestoreSide(widget)
            && widget->width() < widget->minimumSizeHint().width())
            cut << shown;
    }
    EXPECT_TRUE(outside.isEmpty()) << "outside the window:\n" << outside.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(cut.isEmpty()) << "titles cut:\n" << cut.join(QLatin1Char('\n')).toStdString();
}

void RestoreRoad::expectNamedControls()
{
    // The names go into the failure message, which does not stop the road, so later expectations
    // still run.
    const QStringList unnamed = ScreenReader::unnamedControls();
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join(QLatin1Char('\n')).toStdString();
}
