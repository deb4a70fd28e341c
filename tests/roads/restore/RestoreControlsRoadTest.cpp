// The restore tab's controls not reached elsewhere, one row each: its
// accessible name, what the user does, and what must follow outside the
// application (the utility asked, the service asked, the daemon's request,
// the screen). Each row starts the application afresh. Then what a person
// sees of the tab once a row is ticked.

#include "RestoreRoad.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QWidget>

#include <cctype>
#include <functional>
#include <vector>

class RestoreControlsRoad;

namespace {

// A row of the table.
struct RestoreControl {
    const char *name;
    Road::AccountKind kind;
    std::function<void(RestoreControlsRoad &)> road;
};

void PrintTo(const RestoreControl &control, std::ostream *out)
{
    *out << control.name;
}

std::string testName(const char *name)
{
    std::string out;
    for (const char *c = name; *c; ++c)
        if (std::isalnum(static_cast<unsigned char>(*c)))
            out += *c;
    return out;
}

} // namespace

class RestoreTabRoad : public RestoreRoad {
public:
    void waitFor(const std::function<bool()> &condition, const QString &failure)
    {
        check(waitForCondition(condition), failure);
    }
    int runsOf(const QStringList &when) const { return int(utilityRuns(when).size()); }
    // The listings of the account's root.
    int rootListings() const { return runsOf({QStringLiteral("--auth-list"), QStringLiteral("::home/")}); }

    // The cell that shows the row's name (not its check box).
    QAccessibleInterface *nameCell(const QString &name)
    {
        QAccessibleInterface *tree = ScreenReader::readAfresh(find(kTree));
        for (QAccessibleInterface *cell : ScreenReader::findAll(name, QAccessible::NoRole, tree)) {
            if (!cell->state().checkable)
                return cell;
        }
        check(false, QStringLiteral("the tree shows no name \"%1\"").arg(name));
        return nullptr;
    }
    QAccessibleInterface *checkBoxCell(const QString &name)
    {
        QAccessibleInterface *tree = ScreenReader::readAfresh(find(kTree));
        for (QAccessibleInterface *cell : ScreenReader::findAll(name, QAccessible::NoRole, tree)) {
            if (cell->state().checkable)
                return cell;
        }
        return nullptr;
    }
    // Sets the text of a field within the active modal window only (the
    // window behind may show a field of the same name).
    void setTextInDialog(const QString &name, const QString &text)
    {
        QAccessibleInterface *dialog = ScreenReader::windows().value(0);
        QAccessibleInterface *field = nullptr;
        waitFor([&] {
            dialog = ScreenReader::windows().value(0);
            field = ScreenReader::findAll(name, QAccessible::EditableText, dialog).value(0);
            return field != nullptr;
        }, QStringLiteral("the dialog shows no field \"%1\"").arg(name));
        QAccessibleEditableTextInterface *editable = field->editableTextInterface();
        check(editable != nullptr, QStringLiteral("\"%1\" takes no text").arg(name));
        editable->replaceText(0, field->textInterface() ? field->textInterface()->characterCount() : 0, text);
    }
    // No menu is open over the window.
    static bool noMenuShown()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (qobject_cast<QMenu *>(top) && top->isVisible())
                return false;
        }
        return true;
    }
};

class RestoreControlsRoad : public RestoreTabRoad, public ::testing::WithParamInterface<RestoreControl> {
public:
    static const std::vector<RestoreControl> &controls();
};

const std::vector<RestoreControl> &RestoreControlsRoad::controls()
{
    static const std::vector<RestoreControl> rows = {
        // Refresh lists the account's root again.
        {"Refresh", AccountKind::Deduplicated,
         [](RestoreControlsRoad &road) {
             road.openRestoreOnDevices();
             const int before = road.rootListings();
             road.press(QStringLiteral("Refresh"));
             road.waitFor([&road, before] { return road.rootListings() > before; },
                          QStringLiteral("Refresh did not list the account again"));
             road.selectRow(kTree, QStringLiteral("Docs"));
         }},
        // Select Device: another device's backup is listed.
        {"Select Device", AccountKind::Deduplicated,
         [](RestoreControlsRoad &road) {
             road.openRestoreOnDevices();
             road.press(QStringLiteral("Refresh"));
             road.waitFor([&road] {
                 return road.itemsOf(QStringLiteral("Select Device:")).contains(QStringLiteral("Studio"))
                        && !road.find(QStringLiteral("Select Device:"), QAccessible::ComboBox)->state().disabled;
             },
                          QStringLiteral("the device pop-up does not offer the other device"));
             road.choose(QStringLiteral("Select Device:"), QStringLiteral("Studio"));
             road.waitFor([&road] {
                 return road.runsOf({QStringLiteral("--auth-list"), QStringLiteral("--device-id=ovd{dev-a}dvo")}) > 0;
             }, QStringLiteral("the other device's backup was not listed"));
         }},
        // The destination's Change: the folder chosen is where the restore goes.
        {"Change restore destination", AccountKind::Deduplicated,
         [](RestoreControlsRoad &road) {
             const QString folder = road.env.root() + QStringLiteral("/Restored here");
             ASSERT_TRUE(QDir().mkpath(folder));
             road.openRestore();
             road.whenShown(QStringLiteral("Choose"), [&road, folder] {
                 road.setTextInDialog(QStringLiteral("Restore to:"), folder);
                 road.press(QStringLiteral("Choose"));
             });
             road.press(QStringLiteral("Change restore destination"));
             road.waitFor([&road, folder] { return road.valueOf(QStringLiteral("Restore to:")) == folder; },
                          QStringLiteral("the destination shown is not the folder chosen"));
             road.tick(kTree, {"Docs", "c.txt"});
             const QVariantMap request = road.pressRestoreNow();
             EXPECT_EQ(request.value("operationData").toMap().value("restoreLocation").toString(), folder);
         }},
        // Delete of the ticked items, answered Yes: the utility deletes them.
        {"Delete", AccountKind::Deduplicated,
         [](RestoreControlsRoad &road) {
             road.openRestore();
             road.tick(kTree, {"Docs", "c.txt"});
             road.answer(QStringLiteral("Would you like to delete the selected item(s)?"), QStringLiteral("Yes"));
             road.press(QStringLiteral("Delete"));
             road.waitFor([&road] { return road.runsOf({QStringLiteral("--delete-items")}) == 1; },
                          QStringLiteral("Delete did not ask the utility to delete"));
             const ZarnStandIn::Received run = road.utilityRuns({QStringLiteral("--delete-items")}).first();
             EXPECT_TRUE(run.filesFrom.join(QLatin1Char('\n')).contains(QStringLiteral("Docs/c.txt")))
                 << run.filesFrom.join(QLatin1Char(' ')).toStdString();
         }},
        // Share of the selected row: the service is asked for a token for
        // that file, and the page it names is opened.
        {"Share", AccountKind::Deduplicated,
         [](RestoreControlsRoad &road) {
             road.web.setReply(QStringLiteral("/orvane/desktop/getToken"), WebServiceStandIn::Reply::ok("SUCCESS:tok123"));
             road.openRestore();
             road.tick(kTree, {"a.txt"});
             road.press(QStringLiteral("Share"));
             road.waitFor([&road] { return !road.openedPages().isEmpty(); }, QStringLiteral("Share opened no page"));
             const QList<WebServiceStandIn::Request> asked = road.web.requestsFor(QStringLiteral("/orvane/desktop/getToken"));
             ASSERT_EQ(asked.size(), 1);
             EXPECT_EQ(asked.first().formFields().value(QStringLiteral("filePaths")), QStringLiteral("/a.txt"));
             EXPECT_TRUE(road.openedPages().last().toString().contains(QStringLiteral("tok123")))
                 << road.openedPages().last().toString().toStdString();
         }},
        // View Snapshots, OK: the account is listed as it stood then; Back
        // returns to the current backup.
        {"View Snapshots", AccountKind::Deduplicated,
         [](RestoreControlsRoad &road) {
             road.openRestoreOnDevices();
             // The press checks the account's devices for this computer (the
             // sign-in made it); the calendar opens once that is done.
             const int checks = road.runsOf({QStringLiteral("--list-device")});
             road.whenShown(QStringLiteral("OK"), [&road] { road.press(QStringLiteral("OK")); });
             road.press(QStringLiteral("View Snapshots"));
             road.waitFor([&] { return road.runsOf({QStringLiteral("--list-device")}) > checks; },
                          QStringLiteral("View Snapshots did not check the devices"));
             road.waitFor([&road] { return road.runsOf({QStringLiteral("--snap-shot2")}) > 0; },
                          QStringLiteral("the snapshot was not listed"));
             const int current = road.rootListings() - road.runsOf({QStringLiteral("--snap-shot2")});
             // Back waits for the snapshot's listing to end.
             road.waitFor([&road] { return !road.find(QStringLiteral("Snapshots"))->state().disabled; },
                          QStringLiteral("Back stays disabled"));
             road.press(QStringLiteral("Snapshots"));
             road.waitFor([&] { return road.rootListings() - road.runsOf({QStringLiteral("--snap-shot2")}) > current; },
                          QStringLiteral("Back did not list the current backup"));
             road.find(QStringLiteral("View Snapshots"));
         }},
    };
    return rows;
}

TEST_P(RestoreControlsRoad, ReachesItsOutcome)
{
    account().kind = GetParam().kind;
    GetParam().road(*this);
    expectNamedControls();
}

INSTANTIATE_TEST_SUITE_P(EachControl, RestoreControlsRoad, ::testing::ValuesIn(RestoreControlsRoad::controls()),
                         [](const ::testing::TestParamInfo<RestoreControl> &info) { return testName(info.param.name); });

// Once a row is ticked, the restore-set panel shows beside the tree: the
// tree's names keep the room to be read.
TEST_F(RestoreTabRoad, NamesStayVisibleBesideTheRestoreSet)
{
    account().kind = AccountKind::Storage;
    openRestore();
    tick(kTree, {"a.txt"});
    // The panel shows beside the tree.
    waitFor([] {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (QWidget *panel = top->findChild<QWidget *>(QStringLiteral("RestoresetView")); panel && panel->isVisible())
                return true;
        }
        return false;
    }, QStringLiteral("the restore set does not show"));
    QWidget *tree = ScreenReader::widgetOf(find(kTree));
    for (const QString &name : {QStringLiteral("Docs"), QStringLiteral("a.txt")}) {
        QAccessibleInterface *cell = nameCell(name);
        const int needed = tree->fontMetrics().horizontalAdvance(name);
        EXPECT_GT(cell->rect().width(), needed + 20) << name.toStdString() << " has no room";
    }
    // What a person sees, kept when pictures are asked for.
    if (const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR"); !folder.isEmpty())
        tree->window()->grab().save(folder + QStringLiteral("/road-restore-set-beside-the-tree.png"));
    expectFitsTheWindow();
}

// A screen reader names each check box of the tree by its row, and hears it
// ticked.
TEST_F(RestoreTabRoad, TheTreesCheckBoxesAreNamedByTheirRow)
{
    openRestore();
    for (const QString &name : {QStringLiteral("Docs"), QStringLiteral("a.txt")})
        EXPECT_NE(checkBoxCell(name), nullptr) << "no check box named " << name.toStdString();
    tick(kTree, {"a.txt"});
    waitFor([this] { QAccessibleInterface *box = checkBoxCell(QStringLiteral("a.txt"));
                     return box && box->state().checked; },
            QStringLiteral("the check box of a.txt is not heard ticked"));
}

// A menu item chosen through its accessible action closes the menu, as a
// click does: the versions are shown with no menu over them.
TEST_F(RestoreTabRoad, AMenuItemChosenClosesTheMenu)
{
    openRestore();
    openContextMenu(kTree, {"a.txt"});
    pressMenuItem(QStringLiteral("Show Previous Versions"));
    selectRow(QStringLiteral("Versions"), QStringLiteral("2"));
    EXPECT_TRUE(noMenuShown()) << "the menu stayed open";
    EXPECT_FALSE(isShown(QStringLiteral("Show Previous Versions"), QAccessible::MenuItem));
}

// The tab's buttons show their titles: each title stands out from the
// button's own fill.
TEST_F(RestoreTabRoad, TheButtonsShowTheirTitles)
{
    openRestore();
    for (const QString &name : {QStringLiteral("View Snapshots"), QStringLiteral("View Trash"), QStringLiteral("Restore Now")}) {
        QWidget *button = ScreenReader::widgetOf(find(name));
        ASSERT_NE(button, nullptr);
        const QImage picture = button->grab().toImage();
        // The fill: the colour at the middle of the left edge, inside the border.
        const QColor fill = picture.pixelColor(4, picture.height() / 2);
        int standingOut = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 4; x < picture.width() - 4; ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                if (qAbs(pixel.lightness() - fill.lightness()) > 60)
                    ++standingOut;
            }
        }
        EXPECT_GT(standingOut, 20) << name.toStdString() << "'s title does not stand out from its fill";
    }
}

// While the account is listed, the busy bar beside Change says so.
TEST_F(RestoreTabRoad, TheBusyBarHasItsLabel)
{
    openRestoreOnDevices();
    zarn->answer({QStringLiteral("--auth-list"), QStringLiteral("::home/")}, ZarnStandIn::Run::hanging());
    press(QStringLiteral("Refresh"));
    QAccessibleInterface *bar = nullptr;
    waitFor([&] {
        for (QAccessibleInterface *control : ScreenReader::shownControls())
            if (control->role() == QAccessible::ProgressBar && !control->rect().isEmpty())
                bar = control;
        return bar != nullptr;
    }, QStringLiteral("no busy bar shows while the account is listed"));
    const QRect barRect = bar->rect();
    QStringList beside;
    for (QAccessibleInterface *text : ScreenReader::shownControls()) {
        const QRect at = text->rect();
        if (text->role() == QAccessible::StaticText && !text->text(QAccessible::Name).isEmpty()
            && at.left() >= barRect.right() && at.left() - barRect.right() < 24 && at.center().y() > barRect.top()
            && at.center().y() < barRect.bottom())
            beside << text->text(QAccessible::Name);
    }
    EXPECT_EQ(beside, QStringList{QStringLiteral("Loading...")});
}
