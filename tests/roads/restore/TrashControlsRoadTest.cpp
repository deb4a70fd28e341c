// The controls of both trash views and the search's pages not reached
// elsewhere, one row each: its accessible name, what the user does, and what
// must reach the utility, the daemon or the screen. Each row starts the
// application afresh.

#include "RestoreRoad.h"

#include <QDir>

#include <cctype>
#include <functional>
#include <vector>

// Each row of a table pairs an account kind with a function that works the running fixture, and
// one parameterized test runs them all. The test sets the account kind, calls the row's function,
// and last checks that the controls are named. A row's function opens a view, presses a control
// and waits for a run of the utility, a request to the daemon or a change on screen. Where a row
// needs prepared answers from the utility, it sets them before the action that asks for them. The
// fixture is declared ahead because the row type names it, while the fixture itself derives from a
// template over the row type.
class TrashControlsRoad;

namespace {

struct TrashControl {
    // Also the source of the test's name, which keeps only letters and digits, so two rows must
    // still differ once spaces are dropped.
    const char *name;
    Road::AccountKind kind;
    // Takes the fixture as an argument because the rows are built before any fixture exists.
    std::function<void(TrashControlsRoad &)> road;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TrashControl; without it a failing row would be printed as raw bytes.
void PrintTo(const TrashControl &control, std::ostream *out)
{
    *out << control.name;
}

// A full page of search results (the utility gives a thousand at a time),
// each with its row id, and the items past it.
QByteArray resultLines(const QString &folder, int first, int count, bool inTrash)
{
    QByteArray out;
    // The ids run from first to first + count - 1, and the same number stands in the file name and
    // in ref_id: first 1001 with count 1 gives the single row file1001.txt with ref_id 1001.
    for (int id = first; id < first + count; ++id)
        out += "<item fname=\"/" + folder.toUtf8() + "/file" + QByteArray::number(id)
               + ".txt\" restype=\"F\" size=\"10\" file_ver=\"1\" mod_time=\"2024/01/15 10:00:00\" thumb=\"0\" in_trash=\""
               + (inTrash ? "1" : "0") + "\" ref_id=\"" + QByteArray::number(id) + "\" />\n";
    return out;
}

} // namespace

class TrashControlsRoad : public RestoreRoad, public ::testing::WithParamInterface<TrashControl> {
public:
    // Static and public, since the suite is instantiated outside the class and before a fixture
    // exists.
    static const std::vector<TrashControl> &controls();

    void waitFor(const std::function<bool()> &condition, const QString &failure)
    {
        check(waitForCondition(condition), failure);
    }
    int runsOf(const QStringList &when) const { return int(utilityRuns(when).size()); }
    // Returns once the table is there, which does not mean that its rows have arrived; a row of
    // the table that needs them waits with lists().
    void openTrash()
    {
        openRestore();
        press(QStringLiteral("View Trash"));
        find(QStringLiteral("Trash items"));
    }
    // Finds and reads the view again on each call, so that a condition repeated by waitFor judges
    // the rows shown now.
    bool lists(const QString &view, const QString &name)
    {
        return !ScreenReader::findAll(name, QAccessible::NoRole, ScreenReader::readAfresh(find(view))).isEmpty();
    }
    // A thousand results for the first page, one more for the second.
    void answerTwoPages(const QStringList &firstPage, const QString &folder, bool inTrash)
    {
        zarn->answer(firstPage, ZarnStandIn::Run::printing({resultLines(folder, 1, 1000, inTrash)}));
        QStringList second = firstPage;
        // The next page is asked for with the first page's arguments plus the id of its last row.
        // The first page holds ids 1 to 1000, hence 1000 here; turnPages() expects the same
        // number.
        second << QStringLiteral("--rowid=1000");
        zarn->answer(second, ZarnStandIn::Run::printing({resultLines(folder, 1001, 1, inTrash)}));
    }
    // Pages on and back: the second page is searched for past the first
    // page's last row, and the first page shows again.
    void turnPages(const QString &view, const QString &folder)
    {
        // file1 stands only on the first page and file1001 only on the second, so either name
        // tells which page is shown.
        const QString first = QLatin1Char('/') + folder + QStringLiteral("/file1.txt");
        const QString next = QLatin1Char('/') + folder + QStringLiteral("/file1001.txt");
        // The row alone is not enough: the button must be enabled too, or the press that follows
        // would have no effect.
        waitFor([&] { return lists(view, first) && !find(QStringLiteral("Next page"))->state().disabled; },
                QStringLiteral("the first page is not shown with a next one"));
        press(QStringLiteral("Next page"));
        waitFor([&] { return lists(view, next) && !find(QStringLiteral("Previous page"))->state().disabled; },
                QStringLiteral("Next page did not show the next results"));
        // The first page's request carries no row id, so this counts the second page's request
        // alone.
        EXPECT_EQ(runsOf({QStringLiteral("--search"), QStringLiteral("--rowid=1000")}), 1);
        // The second page replaces the first and is not appended to it.
        EXPECT_FALSE(lists(view, first));
        press(QStringLiteral("Previous page"));
        waitFor([&] { return lists(view, first); }, QStringLiteral("Previous page did not show the first results"));
    }
    // The destination's Change in the shown view, a folder chosen: the
    // field shows it and Restore Now restores there.
    void restoreToAChosenFolder(const QString &change)
    {
        const QString folder = env.root() + QStringLiteral("/Chosen for the trash");
        ASSERT_TRUE(QDir().mkpath(folder));
        // Armed before Change is pressed, so that the steps are waiting when the window opens. The
        // folder is captured by value because they run later.
        whenShown(QStringLiteral("Choose"), [this, folder] {
            // The view behind has a field of the same name, "Restore to:", so the search is
            // confined to one window. With no window or no field, value(0) gives null and the
            // check below reports it.
            QAccessibleInterface *dialog = ScreenReader::windows().value(0);
            QAccessibleInterface *field = ScreenReader::findAll(QStringLiteral("Restore to:"), QAccessible::EditableText, dialog).value(0);
            check(field && field->editableTextInterface(), QStringLiteral("the folder window shows no field"));
            // Replaces everything from the first character to the last, so nothing of the former
            // path is left around the new one.
            field->editableTextInterface()->replaceText(0, field->textInterface()->characterCount(), folder);
            press(QStringLiteral("Choose"));
        });
        press(change);
        // Restore Now is pressed only after the view has taken over the folder, so the request is
        // made with the new destination.
        waitFor([&] { return valueOf(QStringLiteral("Restore to:")) == folder; },
                QStringLiteral("the destination shown is not the folder chosen"));
        const QVariantMap request = pressRestoreNow();
        EXPECT_EQ(request.value("operationData").toMap().value("restoreLocation").toString(), folder);
    }
};

const std::vector<TrashControl> &TrashControlsRoad::controls()
{
    // Built on the first call and shared afterwards; the functions capture nothing, so no state
    // passes from one row to another through them.
    static const std::vector<TrashControl> rows = {
        // The standard trash's Back: the tree shows again.
        {"Back of the standard trash", AccountKind::Storage,
         [](TrashControlsRoad &road) {
             road.openTrash();
             road.press(QStringLiteral("Back"));
             road.find(kTree);
             // Finding the tree is not enough: the trash must also have gone from the screen.
             road.waitFor([&road] { return !road.isShown(QStringLiteral("Trash items")); },
                          QStringLiteral("the trash stays shown"));
         }},
        // Check all, then Put Back: every item of the page is put back.
        {"Check all of the standard trash", AccountKind::Storage,
         [](TrashControlsRoad &road) {
             road.openTrash();
             // The answer names the items without a leading slash, while the list handed to the
             // utility, compared below, has one.
             road.answerPutBack({QStringLiteral("old.txt"), QStringLiteral("Old/draft.txt"), QStringLiteral("Old")});
             // Check all is meant for the rows of the page, so they must have arrived before it is
             // toggled.
             road.waitFor([&road] { return road.lists(QStringLiteral("Trash items"), QStringLiteral("/old.txt")); },
                          QStringLiteral("the trash lists nothing"));
             road.toggle(QStringLiteral("Check all"));
             road.press(QStringLiteral("Put Back"));
             road.waitFor([&road] { return road.runsOf({QStringLiteral("--moveto-original")}) == 1; },
                          QStringLiteral("Put Back did not reach the utility"));
             QStringList putBack = road.utilityRuns({QStringLiteral("--moveto-original")}).first().filesFrom;
             // Makes the comparison independent of the order in which the items were sent.
             // Capitals sort before small letters, so "/Old/" and "/Old/draft.txt" precede
             // "/old.txt"; the folder is sent with a trailing slash.
             putBack.sort();
             EXPECT_EQ(putBack, (QStringList{"/Old/", "/Old/draft.txt", "/old.txt"}));
         }},
        // The standard trash's pages.
        {"Paging of the standard trash", AccountKind::Storage,
         [](TrashControlsRoad &road) {
             // Set before the trash is opened, because opening it already asks for the first page.
             road.answerTwoPages({QStringLiteral("--search"), QStringLiteral("--trash")}, QStringLiteral("Gone"), true);
             road.openTrash();
             road.turnPages(QStringLiteral("Trash items"), QStringLiteral("Gone"));
         }},
        // The standard trash's Change, then Restore Now.
        {"Change of the standard trash", AccountKind::Storage,
         [](TrashControlsRoad &road) {
             road.openTrash();
             road.tick(QStringLiteral("Trash items"), {QStringLiteral("/old.txt")});
             road.restoreToAChosenFolder(QStringLiteral("Change"));
         }},
        // The deduplicated trash's Back.
        {"Back of the deduplicated trash", AccountKind::Deduplicated,
         [](TrashControlsRoad &road) {
             road.openTrash();
             road.press(QStringLiteral("Back"));
             road.find(kTree);
             road.waitFor([&road] { return !road.isShown(QStringLiteral("Trash items")); },
                          QStringLiteral("the trash stays shown"));
         }},
        // The deduplicated trash's Refresh lists the trash again.
        {"Refresh of the deduplicated trash", AccountKind::Deduplicated,
         [](TrashControlsRoad &road) {
             road.openTrash();
             road.waitFor([&road] { return road.lists(QStringLiteral("Trash items"), QStringLiteral("old.txt")); },
                          QStringLiteral("the trash lists nothing"));
             // Opening the trash has listed it already, so the count is taken once the rows show
             // and Refresh must raise it: from 1, say, to 2.
             const int before = road.runsOf({QStringLiteral("--auth-list"), QStringLiteral("--trash")});
             road.press(QStringLiteral("Refresh"));
             road.waitFor([&] { return road.runsOf({QStringLiteral("--auth-list"), QStringLiteral("--trash")}) > before; },
                          QStringLiteral("Refresh did not list the trash again"));
         }},
        // The deduplicated trash's Change, then Restore Now.
        {"Change of the deduplicated trash", AccountKind::Deduplicated,
         [](TrashControlsRoad &road) {
             road.openTrash();
             // This view names a row by its file name alone, where the standard trash shows the
             // path, "/old.txt".
             road.tick(QStringLiteral("Trash items"), {QStringLiteral("old.txt")});
             road.restoreToAChosenFolder(QStringLiteral("Change"));
         }},
        // The search's pages.
        {"Paging of the search", AccountKind::Deduplicated,
         [](TrashControlsRoad &road) {
             // The text typed below is part of the utility's arguments, so the answer is
             // registered for that same word.
             road.answerTwoPages({QStringLiteral("--search"), QStringLiteral("file")}, QStringLiteral("Many"), false);
             road.openRestore();
             road.enterText(QStringLiteral("Search"), QStringLiteral("file"));
             road.turnPages(QStringLiteral("Search results"), QStringLiteral("Many"));
         }},
    };
    return rows;
}

TEST_P(TrashControlsRoad, ReachesItsOutcome)
{
    // Set before the row's function opens anything, as the kind decides which trash view appears.
    account().kind = GetParam().kind;
    GetParam().road(*this);
    expectNamedControls();
}

INSTANTIATE_TEST_SUITE_P(EachControl, TrashControlsRoad, ::testing::ValuesIn(TrashControlsRoad::controls()),
                         [](const ::testing::TestParamInfo<TrashControl> &info) {
                             // GoogleTest accepts no spaces in a test name: "Back of the standard
                             // trash" becomes "Backofthestandardtrash".
                             std::string name;
                             for (const char *c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });
