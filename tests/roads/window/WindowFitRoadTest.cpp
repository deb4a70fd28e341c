// The window after sign-in: one window, every control named and inside it.

#include "Road.h"
#include "WindowFit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>

class WindowFitRoad : public Road {};

// A road at a desktop font size (in points; 0 keeps this machine's), set
// as a platform theme sets it and restored after the road.
class DesktopFontRoad : public WindowFitRoad, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        if (GetParam() > 0) {
            QFont desktop = mUsual;
            desktop.setPointSize(GetParam());
            QApplication::setFont(desktop);
        }
        WindowFitRoad::SetUp();
    }
    void TearDown() override
    {
        WindowFitRoad::TearDown();
        QApplication::setFont(mUsual);
    }

private:
    const QFont mUsual = QApplication::font();
};

namespace {

using WindowFit::roomInWindow;
using WindowFit::settleLayouts;
using WindowFit::shownText;
using WindowFit::textWidth;

// Where a shown control lies outside its window, or cuts its own text.
QStringList misplaced(QWidget *window)
{
    QStringList found;
    for (QAccessibleInterface *control : ScreenReader::shownControls(QAccessible::queryAccessibleInterface(window))) {
        QWidget *widget = ScreenReader::widgetOf(control);
        if (!widget || widget == window || !widget->isVisible() || !ScreenReader::isUserControl(control))
            continue;
        const QRect inWindow(widget->mapTo(window, QPoint(0, 0)), widget->size());
        const QString name = QStringLiteral("%1 \"%2\"").arg(ScreenReader::roleName(control->role()),
                                                             ScreenReader::nameOf(control));
        if (!window->rect().contains(inWindow))
            found << QStringLiteral("%1 at %2,%3 %4x%5 outside the window %6x%7")
                         .arg(name)
                         .arg(inWindow.x())
                         .arg(inWindow.y())
                         .arg(inWindow.width())
                         .arg(inWindow.height())
                         .arg(window->width())
                         .arg(window->height());
        else if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !button->text().isEmpty()) {
            const int needed = WindowFit::buttonTextWidth(button);
            if (needed > button->width())
                found << QStringLiteral("%1 cut: %2 wide of %3").arg(name).arg(button->width()).arg(needed);
        }
    }
    for (QLabel *label : window->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(window) || label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull())
            continue;
        const int needed = textWidth(label);
        const int room = roomInWindow(label, window);
        if (needed > room)
            found << QStringLiteral("label \"%1\" cut: %2 wide of %3").arg(shownText(label).left(40)).arg(room).arg(needed);
    }
    return found;
}

// The words a sighted user reads beside a field: a label's text, or a
// check box's or radio button's title.
QString wordsOf(QWidget *widget)
{
    if (const auto *label = qobject_cast<QLabel *>(widget); label && label->pixmap().isNull())
        return shownText(label).trimmed();
    if (qobject_cast<QCheckBox *>(widget) || qobject_cast<QRadioButton *>(widget))
        return static_cast<QAbstractButton *>(widget)->text().trimmed();
    return QString();
}

bool isField(QAccessibleInterface *control)
{
    switch (control->role()) {
    case QAccessible::EditableText:
    case QAccessible::SpinBox:
    case QAccessible::ComboBox:
    case QAccessible::Slider:
        return true;
    default:
        return false;
    }
}

QRect inWindow(QWidget *widget, QWidget *window)
{
    return QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
}

// Whether two boxes share most of the shorter one's height: one row.
bool onOneRow(const QRect &a, const QRect &b)
{
    const int shared = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
    return shared * 2 >= std::min(a.height(), b.height());
}

// The fields of the window's shown view that a screen reader names but a
// sighted user sees with nothing to read beside them: no words just left of
// the field on its row (the nearest thing there is the words, not another
// field) nor just above it, and no placeholder in it. And the number boxes
// whose value shows again in the words just right of them.
QStringList unlabelledFields(QWidget *window)
{
    QList<QWidget *> texts;
    QList<QWidget *> fields;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!widget->isVisible() || widget->visibleRegion().isEmpty())
            continue;
        if (!wordsOf(widget).isEmpty())
            texts << widget;
    }
    QStringList found;
    const QList<QAccessibleInterface *> shown = ScreenReader::shownControls(QAccessible::queryAccessibleInterface(window));
    for (QAccessibleInterface *control : shown) {
        QWidget *widget = ScreenReader::widgetOf(control);
        if (widget && widget->isVisible() && isField(control) && !widget->visibleRegion().isEmpty())
            fields << widget;
    }
    for (QAccessibleInterface *control : shown) {
        QWidget *field = ScreenReader::widgetOf(control);
        if (!fields.contains(field))
            continue;
        const QRect box = inWindow(field, window);
        // The nearest text or field to its left on its row, within a gap a
        // reader takes for one line of a form.
        QWidget *left = nullptr;
        int leftEdge = box.left() - 48;
        for (QWidget *other : texts + fields) {
            if (other == field || other->isAncestorOf(field) || field->isAncestorOf(other))
                continue;
            const QRect them = inWindow(other, window);
            if (onOneRow(box, them) && them.right() <= box.left() + 2 && them.right() > leftEdge) {
                left = other;
                leftEdge = them.right();
            }
        }
        // A pop-up right after another field goes on with that field's
        // words ("every [1] [Days]"); any other field after a field is one
        // value shown twice or a box with no words of its own.
        bool labelled = left
                     && ((texts.contains(left) && !fields.contains(left))
                         || (control->role() == QAccessible::ComboBox && fields.contains(left)));
        // Or a label just above it (a check box's title above is another row).
        for (QWidget *text : std::as_const(texts)) {
            const QRect them = inWindow(text, window);
            if (qobject_cast<QLabel *>(text) && them.bottom() <= box.top() + 2 && them.bottom() >= box.top() - 14
                && them.left() <= box.left() + 8 && them.right() >= box.left())
                labelled = true;
        }
        if (const auto *line = qobject_cast<QLineEdit *>(field); line && !line->placeholderText().isEmpty())
            labelled = true;
        const QString name = QStringLiteral("%1 \"%2\"").arg(ScreenReader::roleName(control->role()),
                                                             ScreenReader::nameOf(control));
        if (!labelled)
            found << QStringLiteral("%1 at %2,%3 has no words beside it%4")
                         .arg(name)
                         .arg(box.x())
                         .arg(box.y())
                         .arg(left && fields.contains(left) ? QStringLiteral(" but another field") : QString());
        // A number shown twice: in its box and in the words right after it.
        if (const auto *number = qobject_cast<const QSpinBox *>(field)) {
            for (QWidget *text : std::as_const(texts)) {
                const QRect them = inWindow(text, window);
                QString words = wordsOf(text);
                words.remove(QLatin1Char('%'));
                if (onOneRow(box, them) && them.left() >= box.right() - 2 && them.left() <= box.right() + 16
                    && words.trimmed() == QString::number(number->value()))
                    found << QStringLiteral("%1 shows %2 again in \"%3\" beside it")
                                 .arg(name)
                                 .arg(number->value())
                                 .arg(wordsOf(text));
            }
        }
    }
    return found;
}

QWidget *mainWindow()
{
    QWidget *window = QApplication::activeWindow();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->inherits("OVMainWindow"))
            window = top;
    }
    return window;
}

void saveScreenshot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("ORVANE_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        window->grab().save(folder + QStringLiteral("/road-") + name + QStringLiteral(".png"));
}

} // namespace

TEST_F(WindowFitRoad, AfterSignInTheApplicationShowsOneWindow)
{
    signIn();
    QStringList shown;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible())
            shown << QString::fromLatin1(top->metaObject()->className()) + QLatin1Char(' ') + top->objectName();
    }
    EXPECT_EQ(shown.size(), 1) << shown.join(QStringLiteral(", ")).toStdString();
}

// Each tab at the window's default size: every control a user acts on is
// named and inside the window, and no text is cut that fits.
TEST_F(WindowFitRoad, EveryTabFitsTheDefaultWindowAndNamesItsControls)
{
    signIn();
    QWidget *window = mainWindow();
    ASSERT_TRUE(window);
    // What shows once each tab's view is in place.
    const QList<QPair<QString, QString>> tabs{{QStringLiteral("Backup"), QStringLiteral("Backup Now")},
                                              {QStringLiteral("Restore"), QStringLiteral("Restore Now")},
                                              {QStringLiteral("Scheduler"), QStringLiteral("Save Changes")},
                                              {QStringLiteral("Settings"), QStringLiteral("Save Settings")},
                                              {QStringLiteral("Cloud Drive"), QStringLiteral("Enable Sync")}};
    for (const auto &[tab, landmark] : tabs) {
        SCOPED_TRACE(tab.toStdString());
        showTab(tab);
        find(landmark);
        settleLayouts(window);
        saveScreenshot(window, tab);
        const QStringList unnamed = ScreenReader::unnamedControls();
        EXPECT_TRUE(unnamed.isEmpty()) << "unnamed:\n" << unnamed.join(QLatin1Char('\n')).toStdString();
        const QStringList outside = misplaced(window);
        EXPECT_TRUE(outside.isEmpty()) << "misplaced:\n" << outside.join(QLatin1Char('\n')).toStdString();
        const QStringList rows = WindowFit::misdrawnRows(window);
        EXPECT_TRUE(rows.isEmpty()) << "rows:\n" << rows.join(QLatin1Char('\n')).toStdString();
    }
}

// On a storage-service account whose quota request fails, the header offers
// to ask again: its link shows whole at the default size, at the font sizes
// desktops use, and a press on it asks the utility again.
TEST_P(DesktopFontRoad, TheFailedQuotaLinkShowsWholeInTheHeader)
{
    const QStringList asked{QStringLiteral("--get-quota"), QStringLiteral("--quota-fromfile")};
    for (const QString &question : asked)
        zarn->answer({question}, ZarnStandIn::Run::failing("ERROR: quota service unavailable\n"));
    const auto quotaRuns = [&] {
        qsizetype runs = 0;
        for (const QString &question : asked)
            runs += utilityRuns({question}).size();
        return runs;
    };
    signIn();
    const QString link = QStringLiteral("Click to calculate used quota");
    find(link, QAccessible::Button);
    QWidget *window = mainWindow();
    ASSERT_TRUE(window);
    ASSERT_EQ(window->size(), QSize(1100, 700));
    settleLayouts(window);
    saveScreenshot(window, QStringLiteral("quota-click-to-calculate-%1").arg(GetParam()));
    const QStringList outside = misplaced(window);
    EXPECT_TRUE(outside.isEmpty()) << "misplaced:\n" << outside.join(QLatin1Char('\n')).toStdString();

    const qsizetype before = quotaRuns();
    press(link, QAccessible::Button);
    EXPECT_TRUE(waitForCondition([&] { return quotaRuns() > before; }));
}

INSTANTIATE_TEST_SUITE_P(FontSizes, DesktopFontRoad, ::testing::Values(0, 10, 11, 12),
                         [](const ::testing::TestParamInfo<int> &size) {
                             return size.param == 0 ? std::string("ThisMachines") : std::to_string(size.param) + "pt";
                         });

// Each field of the scheduler and of every part of the settings, as a
// person sees it at the default size: the words that say what it is stand
// beside it, and a value shows once.
TEST_F(WindowFitRoad, EveryFieldShowsItsLabelAndItsValueOnce)
{
    signIn();
    QWidget *window = mainWindow();
    ASSERT_TRUE(window);
    const auto look = [&](const QString &what) {
        SCOPED_TRACE(what.toStdString());
        settleLayouts(window);
        const QStringList unlabelled = unlabelledFields(window);
        EXPECT_TRUE(unlabelled.isEmpty()) << unlabelled.join(QLatin1Char('\n')).toStdString();
    };
    showTab(QStringLiteral("Scheduler"));
    find(QStringLiteral("Save Changes"));
    look(QStringLiteral("Scheduler"));
    showTab(QStringLiteral("Settings"));
    find(QStringLiteral("Save Settings"));
    look(QStringLiteral("General"));
    // Each part picked as a keyboard does; a control of the part shows it is there.
    const QList<QPair<QString, QString>> parts{
        {QStringLiteral("Exclusions"), QStringLiteral("Excluded files and folders")},
        {QStringLiteral("Archive Cleanup"), QStringLiteral("Periodic Archive Cleanup")},
        {QStringLiteral("Bandwidth Throttle"), QStringLiteral("Throttle value")}};
    for (const auto &[part, landmark] : parts) {
        press(part, QAccessible::PageTab);
        find(landmark);
        look(part);
    }
}
