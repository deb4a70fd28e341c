// The window after sign-in: one window, every control named and inside it.

#include "Road.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTextDocument>

#include <cmath>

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

bool isRichText(const QLabel *label)
{
    return label->textFormat() == Qt::RichText
        || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
}

// What a reader sees of a label: the plain text of a rich one.
QString shownText(const QLabel *label)
{
    if (!isRichText(label))
        return label->text();
    QTextDocument document;
    document.setHtml(label->text());
    return document.toPlainText();
}

// The width a label's text takes on one line, the fonts of a rich text
// included, with the least slack the label's own hint leaves.
int textWidth(const QLabel *label)
{
    int width = label->sizeHint().width() - 1;
    if (isRichText(label)) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(label->text());
        const QMargins margins = label->contentsMargins();
        width = std::max(width, int(std::ceil(document.idealWidth())) + margins.left() + margins.right() - 1);
    }
    return width;
}

// The width of a label that shows: its own, less what its parents cut off.
int roomInWindow(QWidget *label, QWidget *window)
{
    QRect shown(label->mapTo(window, QPoint(0, 0)), label->size());
    for (QWidget *parent = label->parentWidget(); parent && parent != window; parent = parent->parentWidget())
        shown &= QRect(parent->mapTo(window, QPoint(0, 0)), parent->size());
    return (shown & window->rect()).width();
}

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
            // The title and its picture, with the least room a style keeps
            // around them.
            const int needed = button->fontMetrics().horizontalAdvance(button->text())
                             + (button->icon().isNull() ? 0 : button->iconSize().width() + 4) + 6;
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

QWidget *mainWindow()
{
    QWidget *window = QApplication::activeWindow();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->inherits("OVMainWindow"))
            window = top;
    }
    return window;
}

// Lays out what waits to be: a pass lays out one level, and a child's new
// size asks its parent for another, so passes run until nothing moves.
void settleLayouts(QWidget *window)
{
    const auto geometries = [window] {
        QList<QRect> all;
        for (QWidget *widget : window->findChildren<QWidget *>())
            all << widget->geometry();
        return all;
    };
    QList<QRect> before;
    for (int pass = 0; pass < 32 && before != geometries(); ++pass) {
        before = geometries();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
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
