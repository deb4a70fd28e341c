#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QWidget>

class SwatchButton;

// The current colours of the backup tab and the buttons and windows that
// take them: the tab's own and those of its windows built elsewhere (set
// windows, Full Disk Access, archive cleanup), which register once and are
// recoloured by every later change.
class BackupViewColors {
public:
    // Primary buttons: swatch and pressed swatch.
    void addPrimaryButton(SwatchButton *button);
    void setPrimary(const QColor &color, const QColor &alternate);
    QColor primary() const { return mPrimary; }
    QColor primaryAlternate() const { return mPrimaryAlternate; }

    // White buttons: square swatch, pressed swatch and border.
    void addWhiteButton(SwatchButton *button);
    void setWhite(const QColor &background, const QColor &alternate, const QColor &border);
    QColor whiteBackground() const { return mWhite; }

    // Windows and panes filled with the view's background.
    void addBackgroundWindow(QWidget *window);
    void setBackground(const QColor &background);
    QColor background() const { return mBackground; }

    static void fill(QWidget *widget, const QColor &colour);

    // Text colours of the tab's status line and of its Full Disk Access
    // warning: the bundle's named colours on 10.14 and later, fixed ones
    // before.
    enum class Text { ColoredFont, FontColor };
    static QColor textColor(Text role);

private:
    void applyPrimary(SwatchButton *button) const;
    void applyWhite(SwatchButton *button) const;

    QList<QPointer<SwatchButton>> mPrimaryButtons;
    QList<QPointer<SwatchButton>> mWhiteButtons;
    QList<QPointer<QWidget>> mWindows;
    QColor mPrimary;
    QColor mPrimaryAlternate;
    QColor mWhite;
    QColor mWhiteAlternate;
    QColor mWhiteBorder;
    QColor mBackground;
};
