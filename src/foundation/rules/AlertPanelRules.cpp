/*
 * Computes the alert panel's geometry and answer codes as plain values, without touching a window.
 * A caller starts from a standard or reverse layout, turns the measured text height into a count
 * of extra lines, grows the frames by it and then lays out the buttons. That order matters,
 * because the button plans copy their vertical position and height from the frames passed in.
 * Growing changes the frames in place, while laying out the buttons leaves them alone and returns
 * separate plans.
 */
#include "foundation/rules/AlertPanelRules.h"

#include <QStringList>

#include <cmath>

namespace {

constexpr double kWidth = 560;
constexpr double kHeight = 150;
constexpr double kButtonWidth = 90;
constexpr double kButtonHeight = 28;
constexpr double kButtonGap = 12;
constexpr double kButtonY = 14;
constexpr double kMargin = 20;

bool hasTitle(const QString &title)
{
    return !title.isEmpty();
}

AlertPanelFrames commonLayout()
{
    AlertPanelFrames frames;
    frames.window = QRectF(0, 0, kWidth, kHeight);
    frames.icon = QRectF(kMargin, 56, 64, 64);
    frames.message = QRectF(100, AlertPanelRules::kRestingMessageY, kWidth - 100 - kMargin,
                            AlertPanelRules::kSingleLineHeight);
    frames.buttonArea = QRectF(0, 0, kWidth, 56);
    // The row is built from the right: the default button starts at 560 - 20 - 90 = 450, the next
    // at 450 - 102 = 348, and the standard panel's third at 246.
    const double okX = kWidth - kMargin - kButtonWidth;
    frames.okButton = QRectF(okX, kButtonY, kButtonWidth, kButtonHeight);
    frames.cancelButton = frames.okButton.translated(-(kButtonWidth + kButtonGap), 0);
    return frames;
}

// Shared by both panels: the message grows downwards and is placed against
// the icon, the buttons and the window's bottom follow.
void growForExtraLines(AlertPanelFrames &frames, qint64 extraLines, bool hasIcon, bool movesOther)
{
    // Growth is added to the frames as they stand, so a second call adds to the first; begin with
    // a fresh layout for each message. Two extra lines give e = 36.
    const double e = AlertPanelRules::kExtraLineHeight * double(extraLines);
    QRectF &message = frames.message;
    message.setHeight(message.height() + e);
    // As y grows upwards, moveTop() sets the lower edge here. Lowering it by the added height
    // keeps the upper edge at 97.
    message.moveTop(message.y() - e);
    // A message no taller than the icon is centred on it: with two extra lines it is 53 high and
    // lands at 56 + (64 - 53) / 2 = 61.5.
    if (hasIcon && message.height() <= frames.icon.height()) {
        message.moveTop(frames.icon.y() + (frames.icon.height() - message.height()) / 2);
    } else if (hasIcon) {
        // A taller message lines up its upper edge with the icon's instead. Three extra lines make
        // it 71 high at y 26, so it moves by 120 - 97 = 23 to y 49. Truncating keeps the move to
        // whole points.
        const double move = std::trunc(frames.icon.y() + frames.icon.height() - (message.y() + message.height()));
        message.moveTop(message.y() + move);
    }
    const auto lower = [e](QRectF &button) {
        if (button.isNull())
            return;
        // The button also grows by e, so dropping its lower edge by 1.5 * e lowers its centre by
        // exactly e, in step with the window's bottom.
        button.moveTop(button.y() - 1.5 * e);
        button.setHeight(button.height() + e);
    };
    lower(frames.okButton);
    lower(frames.cancelButton);
    if (movesOther)
        lower(frames.otherButton);
    frames.window.moveTop(frames.window.y() - e);
    frames.window.setHeight(frames.window.height() + e);
}

double fittedGain(const QRectF &frame, const QString &title, const AlertPanelRules::FitWidth &fit)
{
    return fit(title) - frame.width();
}

} // namespace

qint64 AlertPanelRules::codeFor(AlertButton button, bool reverse)
{
    // The reverse panel has its own codes, 0 for the default button and 1 for the other; they are
    // the opposite of the AlertAnswer values and must not be compared with them.
    if (reverse)
        return button == AlertButton::Default ? 0 : 1;
    switch (button) {
    case AlertButton::Default:
        return AlertAnswer::kFirstButton;
    case AlertButton::Alternate:
        return AlertAnswer::kSecondButton;
    case AlertButton::Other:
        break;
    }
    return AlertAnswer::kThirdButton;
}

AlertButton AlertPanelRules::buttonAt(qsizetype place)
{
    return place == 0 ? AlertButton::Default : place == 1 ? AlertButton::Alternate : AlertButton::Other;
}

QString AlertPanelRules::titleAt(const QStringList &titles, qsizetype place)
{
    // value() gives an empty string for a place beyond the list, so a short list needs no check.
    const QString title = titles.value(place);
    return place == 0 && title.isEmpty() ? QStringLiteral("OK") : title;
}

qint64 AlertPanelRules::answerForTitle(const QStringList &titles, const QString &clicked)
{
    // An empty click is refused up front, as it would otherwise match a button that has no title.
    // When two buttons share a title the earlier place wins. For titles "" and "Cancel", a click
    // on "OK" matches place 0 and answers 1.
    for (qsizetype place = 0; place < 3 && !clicked.isEmpty(); ++place) {
        if (titleAt(titles, place) == clicked)
            return codeFor(buttonAt(place), false);
    }
    return kNoAnswer;
}

AlertPanelFrames AlertPanelRules::standardLayout()
{
    AlertPanelFrames frames = commonLayout();
    frames.title = QRectF(100, 124, kWidth - 100 - kMargin, 18);
    frames.otherButton = frames.cancelButton.translated(-(kButtonWidth + kButtonGap), 0);
    return frames;
}

AlertPanelFrames AlertPanelRules::reverseLayout()
{
    return commonLayout();
}

qint64 AlertPanelRules::extraLinesForTextHeight(double textHeight)
{
    if (!(textHeight > kSingleLineHeight))
        return 0;
    // Rounds up so that a partly used line gets its full height: 35 gives 18 / 18 = 1 line, 36
    // gives 19 / 18 and so 2.
    return qint64(std::ceil((textHeight - kSingleLineHeight) / kExtraLineHeight));
}

void AlertPanelRules::resizeWindowFromTextLength(AlertPanelFrames &frames, qint64 extraLines, bool hasIcon)
{
    if (extraLines >= 1) {
        growForExtraLines(frames, extraLines, hasIcon, true);
        return;
    }
    // A message still at rest needs nothing. One that was moved goes back to a single line; beside
    // the icon it is centred at 56 + (64 - 17) / 2 = 79.5.
    if (frames.message.y() == kRestingMessageY)
        return;
    frames.message.setHeight(kSingleLineHeight);
    frames.message.moveTop(hasIcon ? frames.icon.y() + (frames.icon.height() - kSingleLineHeight) / 2
                                   : -kSingleLineHeight / 2);
}

void AlertPanelRules::resizeReverseAlertWindowFromTextLength(AlertPanelFrames &frames, qint64 extraLines,
                                                             bool hasIcon)
{
    if (extraLines >= 1)
        growForExtraLines(frames, extraLines, hasIcon, false);
}

std::array<AlertButtonPlan, 3> AlertPanelRules::layoutButtons(const AlertPanelFrames &frames,
                                                               const QString &defaultTitle,
                                                               const QString &alternateTitle,
                                                               const QString &otherTitle, const FitWidth &fit)
{
    std::array<AlertButtonPlan, 3> plans;
    AlertButtonPlan &ok = plans[0];
    AlertButtonPlan &alternate = plans[1];
    AlertButtonPlan &other = plans[2];
    // Sum of the widths gained so far, by which each further button moves left to keep the gaps.
    // It can be negative, since fitting may also narrow a button.
    double shift = 0;

    ok.frame = frames.okButton;
    if (hasTitle(defaultTitle)) {
        ok.title = defaultTitle;
        if (defaultTitle.size() >= kFitTitleLength) {
            shift = fittedGain(ok.frame, defaultTitle, fit);
            ok.frame.setWidth(ok.frame.width() + shift);
            // Moving left by the gain holds the right edge still: a fitted width of 120 gives
            // shift 30, x 420 and the same right edge at 540.
            ok.frame.moveLeft(ok.frame.x() - shift);
        }
    } else {
        ok.keepsLayoutTitle = true;
    }

    alternate.frame = frames.cancelButton;
    if (!hasTitle(alternateTitle)) {
        alternate.visible = false;
    } else {
        alternate.title = alternateTitle;
        if (alternateTitle.size() >= kFitTitleLength) {
            const double gain = fittedGain(alternate.frame, alternateTitle, fit);
            alternate.frame.setWidth(alternate.frame.width() + gain);
            shift += gain;
        }
        // The shift now includes this button's own gain. With 30 from the default button and a
        // fitted width of 110 it is 50, so x is 298 and the right edge 408, 12 short of the
        // default button.
        alternate.frame.moveLeft(frames.cancelButton.x() - shift);
    }

    other.frame = frames.otherButton;
    if (!hasTitle(otherTitle)) {
        other.visible = false;
    } else {
        other.title = otherTitle;
        // The third button is fitted whatever the length of its title, so fit must be callable
        // whenever one is given.
        const double gain = fittedGain(other.frame, otherTitle, fit);
        other.frame.setWidth(other.frame.width() + gain);
        other.frame.moveLeft(frames.otherButton.x() - (shift + gain));
    }
    return plans;
}

std::array<AlertButtonPlan, 2> AlertPanelRules::layoutReverseButtons(const AlertPanelFrames &frames,
                                                                      const QString &defaultTitle,
                                                                      const QString &alternateTitle,
                                                                      const FitWidth &fit)
{
    // The reverse row follows the same rules as the first two buttons of the
    // normal row.
    const auto plans = layoutButtons(frames, defaultTitle, alternateTitle, QString(), fit);
    // The empty third title merely hides the plan that is dropped here.
    return {plans[0], plans[1]};
}
