#pragma once

#include <QRectF>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

// Frames of the alert panel's elements, in points, with the origin at the
// bottom-left of the panel's content and y growing upwards, so that a long
// message grows the panel downwards while its top edge stays.
struct AlertPanelFrames {
    QRectF window;
    QRectF icon;
    QRectF title;    // empty on the reverse panel, which shows no title
    QRectF message;
    QRectF buttonArea;
    QRectF okButton;     // right-most of the row
    QRectF cancelButton; // left of the default button
    QRectF otherButton;  // left of the alternate button; empty on the reverse panel
};

// One button of the row after the titles have been laid out.
struct AlertButtonPlan {
    bool visible = true;
    // The button keeps the title of the layout ("OK") when none was given.
    bool keepsLayoutTitle = false;
    QString title;
    QRectF frame;
};

enum class AlertButton { Default, Alternate, Other };

// What a modal question answers, by the place of the pressed button in the
// row: the first title given (the default button: "Yes", "OK", "Upgrade"),
// the second (alternate) or the third (other). Callers compare with these,
// never with a number of their own: 0 is the second button, not "Yes".
namespace AlertAnswer {
inline constexpr qint64 kFirstButton = 1;
inline constexpr qint64 kSecondButton = 0;
inline constexpr qint64 kThirdButton = -1;
} // namespace AlertAnswer

// Everything the alert panel decides without a window: button codes, the
// lines a measured message needs, the button row and the growth for long
// messages.
class AlertPanelRules {
public:
    AlertPanelRules() = delete;

    // What a modal display returns when another panel put it away before any
    // button was pressed. Callers compare with the answers above, so none of
    // them may stand for "no answer".
    static constexpr qint64 kNoAnswer = -2;
    static constexpr qint64 kNonModalResult = -1;

    static constexpr double kExtraLineHeight = 18;
    static constexpr double kSingleLineHeight = 17;
    static constexpr double kRestingMessageY = 80;
    // A title this long or longer resizes its button to fit.
    static constexpr int kFitTitleLength = 6;

    static qint64 codeFor(AlertButton button, bool reverse);

    // The standard panel's buttons for a question's titles, in order
    // (default, alternate, other); without a first title the default button
    // keeps "OK".
    static AlertButton buttonAt(qsizetype place);
    static QString titleAt(const QStringList &titles, qsizetype place);
    // What a modal question with these titles answers when the button titled
    // `clicked` is pressed; kNoAnswer when no button has that title.
    static qint64 answerForTitle(const QStringList &titles, const QString &clicked);

    static AlertPanelFrames standardLayout();
    static AlertPanelFrames reverseLayout();

    // Lines beyond the first that the message box grows by to hold a text
    // of this height, as the message's own label measures it wrapped at the
    // box's width: a count of characters misjudges any font but one.
    static qint64 extraLinesForTextHeight(double textHeight);

    // Grows the panel for a message of extraLines lines more than one.
    static void resizeWindowFromTextLength(AlertPanelFrames &frames, qint64 extraLines, bool hasIcon);
    static void resizeReverseAlertWindowFromTextLength(AlertPanelFrames &frames, qint64 extraLines,
                                                       bool hasIcon);

    // Width a button needs for a title, measured by the caller.
    using FitWidth = std::function<double(const QString &title)>;
    // Default, alternate and other button; a null or empty title means none.
    static std::array<AlertButtonPlan, 3> layoutButtons(const AlertPanelFrames &frames,
                                                        const QString &defaultTitle,
                                                        const QString &alternateTitle,
                                                        const QString &otherTitle, const FitWidth &fit);
    // First (default title) and second (alternate title) button.
    static std::array<AlertButtonPlan, 2> layoutReverseButtons(const AlertPanelFrames &frames,
                                                               const QString &defaultTitle,
                                                               const QString &alternateTitle,
                                                               const FitWidth &fit);
};
