/*
 * Remembers the current colours and the widgets that wear them. Registering a widget paints it at
 * once if a colour is already known, and setting a colour repaints the registered widgets, so
 * either may happen first. The lists hold guarded pointers, so a button destroyed elsewhere turns
 * null and is passed over.
 */
#include "backup/BackupViewColors.h"

#include "backup/SwatchButton.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "ui/OVNamedColors.h"
#include "ui/ViewLook.h"

void BackupViewColors::addPrimaryButton(SwatchButton *button)
{
    // Registering the same button twice would make each colour change paint it twice.
    if (!button || mPrimaryButtons.contains(button))
        return;
    mPrimaryButtons.append(button);
    applyPrimary(button);
}

void BackupViewColors::setPrimary(const QColor &color, const QColor &alternate)
{
    mPrimary = color;
    mPrimaryAlternate = alternate;
    for (const QPointer<SwatchButton> &button : std::as_const(mPrimaryButtons))
        applyPrimary(button);
}

void BackupViewColors::applyPrimary(SwatchButton *button) const
{
    // An invalid colour means none has been set, and the button then keeps the look it has.
    if (button && mPrimary.isValid())
        button->setSwatches(mPrimary, mPrimaryAlternate, 4);
}

void BackupViewColors::addWhiteButton(SwatchButton *button)
{
    if (!button || mWhiteButtons.contains(button))
        return;
    mWhiteButtons.append(button);
    applyWhite(button);
}

void BackupViewColors::setWhite(const QColor &background, const QColor &alternate, const QColor &border)
{
    mWhite = background;
    mWhiteAlternate = alternate;
    mWhiteBorder = border;
    for (const QPointer<SwatchButton> &button : std::as_const(mWhiteButtons))
        applyWhite(button);
}

void BackupViewColors::applyWhite(SwatchButton *button) const
{
    if (!button || !mWhite.isValid())
        return;
    // Square-cornered swatches; the layer's own radius rounds the border.
    button->setSwatches(mWhite, mWhiteAlternate, 0);
    button->setBorder(mWhiteBorder, 1);
}

void BackupViewColors::addBackgroundWindow(QWidget *window)
{
    if (!window || mWindows.contains(window))
        return;
    mWindows.append(window);
    // Before the first setBackground the window is only remembered.
    if (mBackground.isValid())
        fill(window, mBackground);
}

void BackupViewColors::setBackground(const QColor &background)
{
    mBackground = background;
    for (const QPointer<QWidget> &window : std::as_const(mWindows))
        fill(window, background);
}

void BackupViewColors::fill(QWidget *widget, const QColor &colour)
{
    ViewLook::fill(widget, colour);
}

QColor BackupViewColors::textColor(Text role)
{
    const bool named = HCUtility::isMojaveOrLaterOS();
    switch (role) {
    case Text::ColoredFont:
        // The fourth number is the alpha: 204 of 255 makes the fixed colour 80 percent opaque.
        return named ? OVNamedColors::color(QStringLiteral("ColoredFont")) : QColor(59, 77, 89, 204);
    case Text::FontColor:
        return named ? OVNamedColors::color(QStringLiteral("FontColor")) : QColor(Qt::black);
    }
    // Reached only by a value outside the enumeration.
    return QColor(Qt::black);
}
