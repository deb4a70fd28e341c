// The window after sign-in: one window, every control named and inside it.

#include "Road.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>

class WindowFitRoad : public Road {};

namespace {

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
        if (label->sizeHint().width() > label->width() + 1)
            found << QStringLiteral("label \"%1\" cut: %2 wide of %3")
                         .arg(label->text().left(40))
                         .arg(label->width())
                         .arg(label->sizeHint().width());
    }
    return found;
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
    QWidget *window = QApplication::activeWindow();
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->inherits("OVMainWindow"))
            window = top;
    }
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
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        saveScreenshot(window, tab);
        const QStringList unnamed = ScreenReader::unnamedControls();
        EXPECT_TRUE(unnamed.isEmpty()) << "unnamed:\n" << unnamed.join(QLatin1Char('\n')).toStdString();
        const QStringList outside = misplaced(window);
        EXPECT_TRUE(outside.isEmpty()) << "misplaced:\n" << outside.join(QLatin1Char('\n')).toStdString();
    }
}
