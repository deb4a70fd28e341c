#pragma once

#include <QColor>
#include <QPalette>
#include <QRectF>
#include <QString>

class QAbstractButton;
class QWidget;

// The window and control family of HCUtility's class operations: dialogs
// centred on the main window's saved frame, styled button titles, switch
// images and the always-light look. Kept apart from HCUtility so that the
// core library needs no widgets.
class HCUtilityStyling {
public:
    HCUtilityStyling() = delete;

    // The frame that centres the window on the main window's saved frame;
    // the zero rectangle when no frame was saved. Callers place the dialog
    // with it unless it is the zero rectangle.
    static QRectF centerFrameForWindow(const QWidget *window);

    static void setButtonTitleColorFontNameSizeAlignmentLength(QAbstractButton *button, const QString &title,
                                                              const QColor &color, const QString &fontName,
                                                              double size, Qt::Alignment alignment, qint64 length);
    static QColor backgroundColorForButtons();
    // Always false: the application keeps the light appearance, which the
    // first call puts in place.
    static bool systemAppearanceIsDarkMode();
    // Puts the light look back when the desktop changed the application's
    // palette; true when it had to.
    static bool restoreLightAppearance();
    static void setSwitchButtonStateForButton(bool state, QAbstractButton *button);
    static bool isFrontWindow(const QWidget *window);

    // The light palette every window uses, whatever the desktop's theme.
    static QPalette lightPalette();
    // Light window background and black text for a panel.
    static void applyPanelAppearance(QWidget *window);
};
