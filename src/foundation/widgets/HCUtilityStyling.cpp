/*
 * Gives buttons, switches and panels a shared look and keeps the whole application light. One
 * process-wide flag records that the Fusion style and light palette are in place; the switch and
 * panel helpers go through systemAppearanceIsDarkMode first, so whichever runs first applies them.
 * restoreLightAppearance compares the actual palette instead, so it can act again after each
 * desktop change. Both take their colours from the one cached palette in lightPalette.
 */
#include "foundation/widgets/HCUtilityStyling.h"

#include "foundation/rules/ButtonTitle.h"
#include "foundation/rules/MainWindowFrame.h"
#include "platform/MainBundle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <memory>

namespace {

bool sLightAppearanceApplied = false;

QString alignmentName(Qt::Alignment alignment)
{
    if (alignment & Qt::AlignLeft)
        return QStringLiteral("left");
    if (alignment & Qt::AlignRight)
        return QStringLiteral("right");
    // Flags with neither left nor right, such as justify, also end up here.
    return QStringLiteral("center");
}

// A drawn switch for installations whose resources carry no switch images.
QPixmap drawnSwitch(bool on, bool alternate)
{
    QPixmap pixmap(40, 22);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = on ? HCUtilityStyling::backgroundColorForButtons() : QColor(0xc8, 0xc8, 0xc8);
    if (alternate)
        track = track.darker(115);
    painter.setPen(Qt::NoPen);
    painter.setBrush(track);
    painter.drawRoundedRect(QRectF(1, 1, 38, 20), 10, 10);
    painter.setBrush(Qt::white);
    // The knob spans x 20 to 36 when on and 3 to 19 when off, inside a track from 1 to 39.
    painter.drawEllipse(QRectF(on ? 20 : 3, 3, 16, 16));
    return pixmap;
}

// An empty path and a file that fails to load both fall back to the drawn switch, so the result is
// never a null pixmap.
QPixmap switchImage(const QString &name, bool on, bool alternate)
{
    const QString path = platform::MainBundle::pathForResource(name, QStringLiteral("png"));
    QPixmap pixmap;
    if (!path.isEmpty() && pixmap.load(path))
        return pixmap;
    return drawnSwitch(on, alternate);
}

} // namespace

QRectF HCUtilityStyling::centerFrameForWindow(const QWidget *window)
{
    const auto saved = MainWindowFrame::savedFrame();
    if (!saved)
        return QRectF();
    // A null window counts as 0 by 0, so the result then has an origin but no size.
    const QSizeF size = window ? QSizeF(window->size()) : QSizeF(0, 0);
    return QRectF(MainWindowFrame::centredOrigin(*saved, size), size);
}

void HCUtilityStyling::setButtonTitleColorFontNameSizeAlignmentLength(QAbstractButton *button, const QString &title,
                                                                      const QColor &color, const QString &fontName,
                                                                      double size, Qt::Alignment alignment,
                                                                      qint64 length)
{
    if (!button)
        return;
    button->setToolTip(ButtonTitle::toolTip(title));
    QString shown = ButtonTitle::truncated(title, length);
    // Doubled after truncation, so the length limit applies to the title's own characters and no
    // pair is cut: "A&B" becomes "A&&B", which Qt shows as "A&B" instead of making B a shortcut.
    button->setText(shown.replace(QLatin1Char('&'), QStringLiteral("&&")));
    QFont font(fontName);
    // Qt accepts only positive point sizes; zero or less keeps the font's default size.
    if (size > 0)
        font.setPointSizeF(size);
    button->setFont(font);
    button->setStyleSheet(QStringLiteral("color: %1; text-align: %2;")
                              .arg(color.name(QColor::HexRgb), alignmentName(alignment)));
}

QColor HCUtilityStyling::backgroundColorForButtons()
{
    return QColor::fromRgbF(0.0f, 113.0f / 255.0f, 188.0f / 255.0f, 1.0f);
}

bool HCUtilityStyling::systemAppearanceIsDarkMode()
{
    // The application is designed for the light look only; a dark desktop
    // theme is overridden once, process-wide.
    if (!sLightAppearanceApplied && qobject_cast<QApplication *>(QCoreApplication::instance())) {
        // Set before the changes below, so a call made while they are being applied does not start
        // them again. Without a QApplication it stays false and a later call can still do the
        // work.
        sLightAppearanceApplied = true;
        if (QStyle *fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            QApplication::setStyle(fusion);
        QApplication::setPalette(lightPalette());
    }
    return false;
}

bool HCUtilityStyling::restoreLightAppearance()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return false;
    const QPalette light = lightPalette();
    if (QApplication::palette() == light)
        return false;
    sLightAppearanceApplied = true;
    QApplication::setPalette(light);
    return true;
}

void HCUtilityStyling::setSwitchButtonStateForButton(bool state, QAbstractButton *button)
{
    systemAppearanceIsDarkMode();
    if (!button)
        return;
    const QString image = state ? QStringLiteral("Switch_button_on") : QStringLiteral("Switch_button_off");
    const QString alternate =
        state ? QStringLiteral("Switch_alternate_button_on") : QStringLiteral("Switch_alternate_button_off");
    QIcon icon;
    icon.addPixmap(switchImage(image, state, false), QIcon::Normal);
    icon.addPixmap(switchImage(alternate, state, true), QIcon::Active);
    button->setIcon(icon);
    // Matches the size of the drawn switch; larger image files are scaled down to fit.
    button->setIconSize(QSize(40, 22));
    button->setProperty("image", image);
    button->setProperty("alternateImage", alternate);
}

bool HCUtilityStyling::isFrontWindow(const QWidget *window)
{
    // The null test also keeps a null window from matching when no window is active.
    return window && QApplication::activeWindow() == window;
}

QPalette HCUtilityStyling::lightPalette()
{
    // Built once, on first use; the temporary style can go because the palette is held by value.
    static const QPalette palette = [] {
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        return fusion ? fusion->standardPalette() : QPalette(QColor(0xef, 0xef, 0xef));
    }();
    return palette;
}

void HCUtilityStyling::applyPanelAppearance(QWidget *window)
{
    systemAppearanceIsDarkMode();
    if (!window)
        return;
    window->setPalette(lightPalette());
    // Without this a child widget would not paint the palette's background itself.
    window->setAutoFillBackground(true);
}
