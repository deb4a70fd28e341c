/*
 * Checks the geometry and answer rules behind an alert panel as plain functions, with no window on
 * screen. The layout tests take a set of frames, pass it through a rule and compare the result
 * with an untouched copy of the same layout, so they mostly state differences instead of absolute
 * positions. Frames count y upwards from the bottom: a top edge is y plus height, and growing
 * downwards means a smaller y. Text widths come from a fixed measure handed in as a function,
 * which keeps the expected button widths independent of fonts.
 */
#include "foundation/rules/AlertPanelRules.h"

#include <gtest/gtest.h>

namespace {

// A button fits its title at 10 points a character.
double tenPerCharacter(const QString &title)
{
    return 10.0 * title.size();
}

// Comparing this edge before and after a fit shows which side of a button stayed put while its
// width changed.
double right(const QRectF &r)
{
    return r.x() + r.width();
}

} // namespace

TEST(AlertPanelRules, ButtonCodesOfBothPanels)
{
    struct Case {
        AlertButton button;
        bool reverse;
        qint64 code;
    };
    // The reverse panel swaps the first two codes: the default button answers 1 on the normal
    // panel and 0 on the reverse one.
    const Case cases[] = {
        {AlertButton::Default, false, 1},
        {AlertButton::Alternate, false, 0},
        {AlertButton::Other, false, -1},
        {AlertButton::Default, true, 0},
        {AlertButton::Alternate, true, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AlertPanelRules::codeFor(c.button, c.reverse), c.code) << int(c.button) << " " << c.reverse;
    // The no-answer value must differ from the three button codes, or a caller could not tell a
    // click that matched nothing from a real choice.
    EXPECT_NE(AlertPanelRules::kNoAnswer, 1);
    EXPECT_NE(AlertPanelRules::kNoAnswer, 0);
    EXPECT_NE(AlertPanelRules::kNoAnswer, -1);
}

TEST(AlertPanelRules, AnswerOfAQuestionByTheTitleClicked)
{
    struct Case {
        QStringList titles;
        QString clicked;
        qint64 answer;
    };
    // The position of the clicked title decides the answer: "Cancel" is the third answer in a list
    // of three, but 0 as the second of two. An empty click matches nothing, although {"Yes", "No"}
    // has no third title. "OK" replaces the first title only while that is absent or empty, so
    // with {"Yes"} it matches nothing.
    const Case cases[] = {
        {{"Yes", "No"}, "Yes", AlertAnswer::kFirstButton},
        {{"Yes", "No"}, "No", AlertAnswer::kSecondButton},
        {{"Yes", "No", "Cancel"}, "Cancel", AlertAnswer::kThirdButton},
        {{"Upgrade", "Close"}, "Upgrade", 1},
        {{"OK", "Cancel"}, "Cancel", 0},
        {{"Continue", "Cancel"}, "Continue", 1},
        // Without a first title the default button keeps "OK".
        {{}, "OK", 1},
        {{"", "No"}, "OK", 1},
        {{"Yes", "No"}, "Maybe", AlertPanelRules::kNoAnswer},
        {{"Yes", "No"}, "", AlertPanelRules::kNoAnswer},
        {{"Yes"}, "OK", AlertPanelRules::kNoAnswer},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(AlertPanelRules::answerForTitle(c.titles, c.clicked), c.answer)
            << c.titles.join('|').toStdString() << " " << c.clicked.toStdString();
    }
}

// The message box holds 17 points, and 18 more a line: a measured text
// gets the least number of lines that holds it whole.
TEST(AlertPanelRules, ExtraLinesHoldTheMeasuredText)
{
    struct Case {
        double height;
        qint64 extraLines;
    };
    // What exceeds 17 is divided by 18 and rounded up: 35 leaves 18, one line; 35.5 leaves 18.5,
    // two lines; 72 leaves 55, four lines. Zero and negative heights give 0 and not a negative
    // count.
    const Case cases[] = {
        {0, 0}, {-4, 0}, {16, 0}, {17, 0}, {17.5, 1}, {20, 1}, {35, 1}, {35.5, 2}, {71, 3}, {72, 4},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AlertPanelRules::extraLinesForTextHeight(c.height), c.extraLines) << c.height;
}

TEST(AlertPanelRules, OneLineMessageLeavesThePanelAsLaidOut)
{
    AlertPanelFrames frames = AlertPanelRules::standardLayout();
    const AlertPanelFrames before = frames;
    AlertPanelRules::resizeWindowFromTextLength(frames, 0, true);
    EXPECT_EQ(frames.window, before.window);
    EXPECT_EQ(frames.message, before.message);
    EXPECT_EQ(frames.okButton, before.okButton);

    // A message moved away from its resting place is centred on the icon.
    frames.message.moveTop(40);
    AlertPanelRules::resizeWindowFromTextLength(frames, 0, true);
    EXPECT_DOUBLE_EQ(frames.message.height(), 17);
    EXPECT_DOUBLE_EQ(frames.message.y(), frames.icon.y() + (frames.icon.height() - 17) / 2);
    EXPECT_EQ(frames.window, before.window);

    frames.message.moveTop(40);
    // With false the message is placed as if the icon had neither position nor height: 0 + (0 -
    // 17) / 2 = -8.5.
    AlertPanelRules::resizeWindowFromTextLength(frames, 0, false);
    EXPECT_DOUBLE_EQ(frames.message.y(), -8.5);
}

TEST(AlertPanelRules, LongMessagesGrowThePanelDownwards)
{
    const AlertPanelFrames layout = AlertPanelRules::standardLayout();
    const double layoutTop = layout.window.y() + layout.window.height();

    // Three lines: two extra, 36 points.
    AlertPanelFrames three = layout;
    AlertPanelRules::resizeWindowFromTextLength(three, 2, true);
    EXPECT_DOUBLE_EQ(three.window.height(), layout.window.height() + 36);
    // The window's y drops by the same 36 points that its height gains, so the top edge stays
    // where it was.
    EXPECT_DOUBLE_EQ(three.window.y() + three.window.height(), layoutTop);
    EXPECT_DOUBLE_EQ(three.message.height(), 17 + 36);
    // Still no taller than the icon: centred on it.
    EXPECT_DOUBLE_EQ(three.message.center().y(), three.icon.center().y());
    for (const auto &[after, before] : {std::pair{three.okButton, layout.okButton},
                                        std::pair{three.cancelButton, layout.cancelButton},
                                        std::pair{three.otherButton, layout.otherButton}}) {
        // A button moves down by the 36 points and also gains them in height. The gain is spread
        // evenly around its centre, so the centre falls by 36 while y falls by 36 + 18 = 54.
        EXPECT_DOUBLE_EQ(after.center().y(), before.center().y() - 36);
        EXPECT_DOUBLE_EQ(after.y(), before.y() - 54);
        EXPECT_DOUBLE_EQ(after.height(), before.height() + 36);
    }

    // Taller than the icon: the message's top lines up with the icon's top.
    AlertPanelFrames six = layout;
    AlertPanelRules::resizeWindowFromTextLength(six, 5, true);
    EXPECT_DOUBLE_EQ(six.window.height(), layout.window.height() + 90);
    EXPECT_DOUBLE_EQ(six.message.y() + six.message.height(), six.icon.y() + six.icon.height());
    // Guards the choice of the case: at 17 + 5 * 18 = 107 points the message has to exceed the
    // icon, or the check above would not cover the top-aligned branch.
    EXPECT_GT(six.message.height(), six.icon.height());
}

TEST(AlertPanelRules, ReversePanelGrowsOnlyForExtraLines)
{
    AlertPanelFrames frames = AlertPanelRules::reverseLayout();
    const AlertPanelFrames before = frames;
    frames.message.moveTop(40);
    AlertPanelRules::resizeReverseAlertWindowFromTextLength(frames, 0, true);
    // Unlike the standard panel, this one does not recentre a one-line message: it stays at the 40
    // it was moved to.
    EXPECT_DOUBLE_EQ(frames.message.y(), 40);
    AlertPanelRules::resizeReverseAlertWindowFromTextLength(frames, 1, true);
    EXPECT_DOUBLE_EQ(frames.window.height(), before.window.height() + 18);
    EXPECT_DOUBLE_EQ(frames.okButton.center().y(), before.okButton.center().y() - 18);
    // The reverse panel has no third button. Its rectangle must be left out of the resizing, since
    // 18 points of height would turn a null rectangle into a real one.
    EXPECT_TRUE(frames.otherButton.isNull());
}

TEST(AlertPanelRules, ButtonRowGrowsToTheLeft)
{
    const AlertPanelFrames layout = AlertPanelRules::standardLayout();

    // Titles under six characters keep the layout; "other" is always fitted.
    auto plans = AlertPanelRules::layoutButtons(layout, QStringLiteral("Abcde"), QStringLiteral("No"),
                                                QStringLiteral("Later"), tenPerCharacter);
    EXPECT_EQ(plans[0].frame, layout.okButton);
    EXPECT_EQ(plans[1].frame, layout.cancelButton);
    EXPECT_DOUBLE_EQ(plans[2].frame.width(), 50);
    // "Later" needs 50 points, less than the 90 laid out, so the growth is -40 and x moves right
    // by 40. The right edge is the one that stays.
    EXPECT_DOUBLE_EQ(plans[2].frame.x(), layout.otherButton.x() - (50 - layout.otherButton.width()));
    EXPECT_DOUBLE_EQ(right(plans[2].frame), right(layout.otherButton));

    // Fitted default and alternate: each button moves left by the growth of
    // itself and of the buttons to its right; the gaps stay.
    const QString longDefault(12, QLatin1Char('d'));  // 120 wide, +30
    const QString longAlternate(11, QLatin1Char('a')); // 110 wide, +20
    const QString longOther(10, QLatin1Char('o'));     // 100 wide, +10
    plans = AlertPanelRules::layoutButtons(layout, longDefault, longAlternate, longOther, tenPerCharacter);
    EXPECT_DOUBLE_EQ(right(plans[0].frame), right(layout.okButton));
    EXPECT_DOUBLE_EQ(plans[0].frame.width(), 120);
    // The alternate button moves by 30 + 20 = 50, the default button's growth and its own. The
    // leftmost button below adds its own 10 and moves by 60.
    EXPECT_DOUBLE_EQ(plans[1].frame.x(), layout.cancelButton.x() - 50);
    EXPECT_DOUBLE_EQ(plans[1].frame.width(), 110);
    EXPECT_DOUBLE_EQ(plans[2].frame.x(), layout.otherButton.x() - 60);
    EXPECT_DOUBLE_EQ(plans[0].frame.x() - right(plans[1].frame), layout.okButton.x() - right(layout.cancelButton));
    EXPECT_DOUBLE_EQ(plans[1].frame.x() - right(plans[2].frame),
                     layout.cancelButton.x() - right(layout.otherButton));
}

TEST(AlertPanelRules, MissingTitlesHideButtonsOrKeepTheLayoutTitle)
{
    const AlertPanelFrames layout = AlertPanelRules::standardLayout();
    // The default button cannot be missing: without a title it stays visible under the title from
    // the layout. The other two are hidden, one here by a null title and one by an empty title.
    auto plans = AlertPanelRules::layoutButtons(layout, QString(), QString(), QStringLiteral(""), tenPerCharacter);
    EXPECT_TRUE(plans[0].visible);
    EXPECT_TRUE(plans[0].keepsLayoutTitle);
    EXPECT_FALSE(plans[1].visible);
    EXPECT_FALSE(plans[2].visible);

    const auto reverse = AlertPanelRules::layoutReverseButtons(AlertPanelRules::reverseLayout(),
                                                               QStringLiteral("Continue"), QString(), tenPerCharacter);
    EXPECT_EQ(reverse[0].title, QStringLiteral("Continue"));
    // Eight characters at 10 points each: the reverse panel fits its default button to the title
    // as well.
    EXPECT_DOUBLE_EQ(reverse[0].frame.width(), 80);
    EXPECT_FALSE(reverse[1].visible);
}
