/*
 * Drives AlertPaneWindowController through its real buttons and checks the answer codes, the
 * visibility of its windows and their geometry, for the ordinary panel and the reverse one. A
 * modal display blocks until it is answered, so the click is queued beforehand with whenShown and
 * fires inside the panel's own event loop; the worker thread test polls from the main thread
 * instead. A non-modal display returns at once, and its answer reaches the delegate when a button
 * is clicked.
 */
#include "SavedMainWindowFrame.h"
#include "TestEnvironment.h"
#include "WindowFit.h"

#include "foundation/rules/MainWindowFrame.h"
#include "foundation/widgets/AlertPaneWindowController.h"
#include "foundation/widgets/OVAlertCenterWindow.h"
#include "platform/PropertyList.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Keeps each code in order of arrival, so a test can tell one call from none or two, which a
// single stored value could not show.
class RecordingDelegate : public AlertPaneWindowControllerDelegateProtocol {
public:
    void didClickButton(int code) override { codes.push_back(code); }
    std::vector<int> codes;
};

// Runs work once the panel's modal session has started.
void whenShown(std::function<void()> work)
{
    // A zero timer fires only when an event loop runs, so this must be called before the display
    // call that starts the loop. Work may capture the test's locals by reference, because they
    // outlive that blocking call.
    QTimer::singleShot(0, qApp, std::move(work));
}

void processEvents()
{
    // Handling the first batch of events can queue more, which the second pass picks up.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}


} // namespace

TEST(AlertPaneWindowController, ModalDisplayReturnsTheCodeOfThePressedButton)
{
    TestEnvironment env;
    struct Case {
        // A pointer to member names the button before any panel exists, since each case builds a
        // new panel.
        QPushButton *AlertPaneWindowController::*button;
        qint64 code;
    };
    // The default button answers 1, the alternate 0 and the third -1.
    const Case cases[] = {
        {&AlertPaneWindowController::mOkButton, 1},
        {&AlertPaneWindowController::mCancelButton, 0},
        {&AlertPaneWindowController::mOtherButton, -1},
    };
    for (const Case &c : cases) {
        AlertPaneWindowController panel(QStringLiteral("Delete"), QStringLiteral("Cancel"), QStringLiteral("Later"));
        // Set from inside the queued click, because the window is hidden again by the time the
        // display call returns. It staying false would mean the click ran without a visible panel.
        bool shownWhileWaiting = false;
        whenShown([&] {
            shownWhileWaiting = panel.window()->isVisible();
            (panel.*c.button)->click();
        });
        EXPECT_EQ(panel.displayMessageWithTitleIsModal(QStringLiteral("Delete the file?"), QStringLiteral("Orvane"), true),
                  c.code);
        EXPECT_TRUE(shownWhileWaiting);
        EXPECT_FALSE(panel.window()->isVisible());
        // The modal flag outlasts the session; it tells how the panel was last displayed, not
        // whether it is waiting.
        EXPECT_TRUE(panel.isModal());
        EXPECT_EQ(panel.mTitleString->text(), QStringLiteral("Orvane"));
        EXPECT_EQ(panel.mMessageString->text(), QStringLiteral("Delete the file?"));
    }
}

// The rule that question stand-ins answer by is the panel's own: every
// button of a question, clicked by its title, answers what the rule says.
TEST(AlertPaneWindowController, EachButtonAnswersWhatTheRuleGivesForItsTitle)
{
    TestEnvironment env;
    const QList<QStringList> questions{
        {"Yes", "No"}, {"Yes", "No", "Cancel"}, {"Upgrade", "Close"}, {"Continue", "Cancel"}, {"OK"}, {}};
    for (const QStringList &titles : questions) {
        // The empty list still gets one round, with the title the rule gives for place 0, so a
        // panel made without titles is checked too. For {"Yes", "No"} the rounds are places 0 and
        // 1.
        for (qsizetype place = 0; place < std::max<qsizetype>(titles.size(), 1); ++place) {
            const QString title = AlertPanelRules::titleAt(titles, place);
            SCOPED_TRACE((titles.join('|') + " -> " + title).toStdString());
            AlertPaneWindowController panel(AlertPanelRules::titleAt(titles, 0), AlertPanelRules::titleAt(titles, 1),
                                            AlertPanelRules::titleAt(titles, 2));
            QPushButton *clicked = nullptr;
            for (QPushButton *button : {panel.mOkButton, panel.mCancelButton, panel.mOtherButton}) {
                // The test is isHidden() and not isVisible(): before the panel is shown no button
                // is visible, while isHidden() is true only for those hidden on purpose.
                if (!button->isHidden() && button->text() == title)
                    clicked = button;
            }
            // Stops the test here, as the queued click would otherwise go through a null pointer.
            ASSERT_NE(clicked, nullptr);
            whenShown([clicked] { clicked->click(); });
            // The expected code comes from the rule and not from a table, so a change to either
            // the panel or the rule alone fails here.
            EXPECT_EQ(panel.displayMessageWithTitleIsModal(QStringLiteral("Sure?"), QStringLiteral("Orvane"), true),
                      AlertPanelRules::answerForTitle(titles, title));
        }
    }
}

TEST(AlertPaneWindowController, OnlyADefaultTitleHidesTheOtherButtons)
{
    TestEnvironment env;
    AlertPaneWindowController panel(QStringLiteral("OK"));
    // With only a default title there is no alternate or third answer to offer, so both buttons
    // are hidden from construction on.
    EXPECT_TRUE(panel.mCancelButton->isHidden());
    EXPECT_TRUE(panel.mOtherButton->isHidden());
    whenShown([&] { panel.mOkButton->click(); });
    EXPECT_EQ(panel.displayMessageWithTitleIsModal(QStringLiteral("Done."), QStringLiteral("Orvane"), true), 1);
    EXPECT_FALSE(panel.mImageView->pixmap().isNull());
}

TEST(AlertPaneWindowController, ReversePanelCodesTheButtonsTheOtherWayRound)
{
    TestEnvironment env;
    struct Case {
        QPushButton *AlertPaneWindowController::*button;
        qint64 code;
    };
    // Compared with the ordinary panel, the codes are swapped: the default button answers 0 and
    // the alternate 1. Code that handles both kinds must not share one reading of the result.
    const Case cases[] = {
        {&AlertPaneWindowController::rAOkButton, 0},
        {&AlertPaneWindowController::rACancelButton, 1},
    };
    for (const Case &c : cases) {
        auto panel = AlertPaneWindowController::initReverseAlertWithDefaultButtonAlternateButtonWithDelegate(
            QStringLiteral("Disable"), QStringLiteral("Keep"), nullptr);
        EXPECT_EQ(panel->rAOkButton->text(), QStringLiteral("Disable"));
        whenShown([&] { ((*panel).*c.button)->click(); });
        EXPECT_EQ(panel->displayReverseAlertMessageWithTitleIsModal(QStringLiteral("Disable sync?"),
                                                                    QStringLiteral("Orvane"), true),
                  c.code);
        EXPECT_FALSE(panel->reverseAlertWindow->isVisible());
    }
}

TEST(AlertPaneWindowController, NonModalDisplayReturnsAtOnceAndTellsTheDelegate)
{
    TestEnvironment env;
    struct Case {
        bool reverse;
        QPushButton *AlertPaneWindowController::*button;
        int code;
    };
    const Case cases[] = {
        {false, &AlertPaneWindowController::mOkButton, 1},
        {false, &AlertPaneWindowController::mCancelButton, 0},
        {false, &AlertPaneWindowController::mOtherButton, -1},
        {true, &AlertPaneWindowController::rAOkButton, 0},
        {true, &AlertPaneWindowController::rACancelButton, 1},
    };
    for (const Case &c : cases) {
        // Declared before the panel, so it is destroyed after it and outlives each click.
        RecordingDelegate delegate;
        std::unique_ptr<AlertPaneWindowController> panel;
        if (c.reverse)
            panel = AlertPaneWindowController::initReverseAlertWithDefaultButtonAlternateButtonWithDelegate(
                QStringLiteral("Yes"), QStringLiteral("No"), &delegate);
        else
            panel = AlertPaneWindowController::initWithDefaultButtonAlternateButtonOtherButtonWithDelegate(
                QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Maybe"), &delegate);
        const qint64 result = c.reverse ? panel->displayReverseAlertMessageWithTitleIsModal(
                                              QStringLiteral("Go on?"), QStringLiteral("Orvane"), false)
                                        : panel->displayMessageWithTitleIsModal(QStringLiteral("Go on?"),
                                                                                QStringLiteral("Orvane"), false);
        // The -1 only says that no answer exists yet. It equals the code of the third button, so a
        // caller must take a non-modal answer from the delegate and not from this value.
        EXPECT_EQ(result, -1);
        EXPECT_FALSE(panel->isModal());
        EXPECT_TRUE(delegate.codes.empty());
        processEvents();
        // The two kinds of panel use separate windows; the casts give both branches one type.
        QWidget *window = c.reverse ? static_cast<QWidget *>(panel->reverseAlertWindow)
                                    : static_cast<QWidget *>(panel->window());
        EXPECT_TRUE(window->isVisible());
        ((*panel).*c.button)->click();
        EXPECT_FALSE(window->isVisible());
        // Compares the whole list, so a second call for the same click would fail as well.
        EXPECT_EQ(delegate.codes, std::vector<int>{c.code});
    }
}

TEST(AlertPaneWindowController, NonModalClickWithoutALiveDelegateTellsNobody)
{
    TestEnvironment env;
    // Without a delegate the click still has to close the panel.
    AlertPaneWindowController quiet(QStringLiteral("OK"), QStringLiteral("Cancel"));
    quiet.displayMessageWithTitleIsModal(QStringLiteral("m"), QStringLiteral("t"), false);
    processEvents();
    quiet.mCancelButton->click();
    EXPECT_FALSE(quiet.window()->isVisible());

    auto delegate = std::make_unique<RecordingDelegate>();
    // The panel gets a plain pointer and the test keeps ownership, so the delegate can go while
    // the panel is still open.
    AlertPaneWindowController panel(QStringLiteral("OK"), QStringLiteral("Cancel"), QString(), delegate.get());
    panel.displayMessageWithTitleIsModal(QStringLiteral("m"), QStringLiteral("t"), false);
    processEvents();
    delegate.reset();
    panel.mOkButton->click(); // must not reach the destroyed delegate
    // The code is kept in the panel too, whether or not anyone was told.
    EXPECT_EQ(panel.buttonClickedCode(), 1);
}

TEST(AlertPaneWindowController, ASecondModalPanelPutsTheWaitingOneAwayWithoutAnAnswer)
{
    TestEnvironment env;
    AlertPaneWindowController first(QStringLiteral("Save"), QStringLiteral("Don't Save"));
    // No button answers 99, so the check below proves that the nested call returned.
    qint64 secondResult = 99;
    bool firstHiddenWhileSecondShown = false;
    // Runs inside the modal loop of the first panel. The second panel starts its own loop within
    // that one, so its display call returns before the first one's does.
    whenShown([&] {
        AlertPaneWindowController second(QStringLiteral("OK"));
        whenShown([&] {
            // Sampled before the click, since answering hides the second window too.
            firstHiddenWhileSecondShown = !first.window()->isVisible() && second.window()->isVisible();
            second.mOkButton->click();
        });
        secondResult = second.displayMessageWithTitleIsModal(QStringLiteral("Second"), QStringLiteral("t"), true);
    });
    const qint64 firstResult = first.displayMessageWithTitleIsModal(QStringLiteral("First"), QStringLiteral("t"), true);
    EXPECT_EQ(secondResult, 1);
    EXPECT_TRUE(firstHiddenWhileSecondShown);
    // Not 0: the alternate ("Don't Save") was never chosen.
    EXPECT_EQ(firstResult, AlertPaneWindowController::kNoAnswer);
}

TEST(AlertPaneWindowController, APanelCreatedButNeverShownStillEndsTheWaitingOne)
{
    TestEnvironment env;
    AlertPaneWindowController first(QStringLiteral("OK"), QStringLiteral("Cancel"));
    std::unique_ptr<AlertPaneWindowController> second;
    // Building the second panel is enough to end the first one's wait; nothing here displays it.
    // The pointer lives outside the lambda so that the second panel still exists when the first
    // call returns.
    whenShown([&] { second = std::make_unique<AlertPaneWindowController>(QStringLiteral("OK")); });
    EXPECT_EQ(first.displayMessageWithTitleIsModal(QStringLiteral("m"), QStringLiteral("t"), true),
              AlertPaneWindowController::kNoAnswer);
}

TEST(AlertPaneWindowController, EscapeChoosesTheAlternateButtonWhenThereIsOne)
{
    TestEnvironment env;
    AlertPaneWindowController panel(QStringLiteral("OK"), QStringLiteral("Cancel"));
    whenShown([&] {
        panel.window()->close(); // the window manager's close is ignored
        EXPECT_TRUE(panel.window()->isVisible());
        // QDialog calls reject() for the Escape key. Here it ends the session with 0, the code of
        // the alternate button.
        panel.window()->reject();
    });
    EXPECT_EQ(panel.displayMessageWithTitleIsModal(QStringLiteral("m"), QStringLiteral("t"), true), 0);
}

TEST(AlertPaneWindowController, ModalDisplayFromAWorkerThreadWaitsForTheAnswer)
{
    TestEnvironment env;
    qint64 result = 99;
    // Written by the worker and read by the main thread, hence atomic.
    std::atomic<AlertPaneWindowController *> panel = nullptr;
    QThread *worker = QThread::create([&] {
        AlertPaneWindowController own(QStringLiteral("OK"), QStringLiteral("Cancel"));
        panel = &own;
        result = own.displayMessageWithTitleIsModal(QStringLiteral("From a worker"), QStringLiteral("t"), true);
        // Cleared before the panel leaves scope, so that a tick after the answer does not follow a
        // pointer to a destroyed panel.
        panel = nullptr;
    });
    QEventLoop loop;
    // Connected before the worker starts, so its end cannot be missed and leave the loop running.
    QObject::connect(worker, &QThread::finished, &loop, &QEventLoop::quit);
    QTimer poll;
    // A single zero timer could fire before the worker has its panel on screen, so a repeating one
    // looks every few milliseconds and clicks from the main thread, where widgets must be used.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        AlertPaneWindowController *shown = panel.load();
        if (shown && shown->window()->isVisible())
            shown->mCancelButton->click();
    });
    poll.start(5);
    worker->start();
    loop.exec();
    // The finished signal comes shortly before the thread has really ended, and a QThread must not
    // be deleted while it runs. After the wait, result can also be read without a race.
    worker->wait();
    delete worker;
    EXPECT_EQ(result, 0);
}

// Whatever its length and font, a message shows whole: the panel grows by
// the height the message's label needs, downwards, the buttons keep below
// it at their height, and a word wider than the panel wraps at the edge.
TEST(AlertPaneWindowController, EveryMessageShowsWholeAboveTheButtons)
{
    TestEnvironment env;
    // 16 characters ten times over make 160 without a space, so there is no word boundary to wrap
    // at.
    const QString digest = QStringLiteral("0123456789abcdef").repeated(10);
    const QStringList messages{
        QStringLiteral("Done."),
        QStringLiteral("Warning! Backup operations will not work without these permissions."),
        QStringLiteral("The backup set is empty.\nChoose the files to back up."),
        QStringLiteral("The file with this checksum could not be read: ") + digest,
        digest + digest,
        QStringLiteral("A backup is in progress. Would you like to close the application and continue the job in "
                       "background?\n\nThe job keeps running and its progress shows again when you come back, in "
                       "this window or in the menu bar, whichever you open first.\n\nStopping it now loses nothing "
                       "that was already sent."),
    };
    enum class Kind { Plain, Rich, Reverse };
    for (const Kind kind : {Kind::Plain, Kind::Rich, Kind::Reverse}) {
        for (const QString &message : messages) {
            SCOPED_TRACE(QStringLiteral("%1: %2").arg(int(kind)).arg(message).toStdString());
            std::unique_ptr<AlertPaneWindowController> panel =
                kind == Kind::Reverse
                    ? AlertPaneWindowController::initReverseAlertWithDefaultButtonAlternateButtonWithDelegate(
                          QStringLiteral("OK"), QStringLiteral("Cancel"), nullptr)
                    : std::make_unique<AlertPaneWindowController>(QStringLiteral("OK"), QStringLiteral("Cancel"));
            QWidget *window = kind == Kind::Reverse ? panel->reverseAlertWindow : panel->window();
            QLabel *text = kind == Kind::Reverse ? panel->rAMessageString : panel->mMessageString;
            QPushButton *ok = kind == Kind::Reverse ? panel->rAOkButton : panel->mOkButton;
            // These three are measured before the display call and serve as the baseline for the
            // layout after it.
            const int layoutHeight = window->height();
            const int okHeight = ok->height();
            const int titleTop = panel->mTitleString->geometry().top();
            QStringList cut;
            whenShown([&] {
                // Clipped texts are looked for while the panel is on screen; the click that hides
                // it has to come second.
                cut = WindowFit::cutTexts(window);
                ok->click();
            });
            // In rich text a newline is mere white space, so the rich form turns each into a line
            // break tag. Escaping comes first, or it would turn those tags into visible text.
            if (kind == Kind::Reverse)
                panel->displayReverseAlertMessageWithTitleIsModal(message, QString(), true);
            else if (kind == Kind::Rich)
                panel->showMessageWithTitleIsModal(message.toHtmlEscaped().replace(QLatin1Char('\n'), "<br>"),
                                                   QStringLiteral("Orvane"), true);
            else
                panel->displayMessageWithTitleIsModal(message, QStringLiteral("Orvane"), true);

            EXPECT_EQ(cut.join(QLatin1Char('\n')).toStdString(), "");
            // A word-wrapped label needs more height the narrower it is, so the height is compared
            // with the need at the width it really got.
            EXPECT_GE(text->height(), text->heightForWidth(text->width()));
            // The minimum width is set by the longest piece that cannot be broken. If the digest
            // did not wrap, this would exceed the label's width.
            EXPECT_LE(text->minimumSizeHint().width(), text->width());
            EXPECT_LT(text->geometry().bottom(), ok->geometry().top());
            EXPECT_EQ(ok->height(), okHeight);
            EXPECT_GE(window->height(), layoutHeight);
            // The title label belongs to the ordinary window, so the reverse panel is left out. A
            // title that keeps its top shows that the growth went downwards.
            if (kind != Kind::Reverse) {
                EXPECT_EQ(panel->mTitleString->geometry().top(), titleTop);
                EXPECT_GT(text->geometry().top(), panel->mTitleString->geometry().bottom());
            }
            // A one-line message in the panel's font leaves it as laid out.
            if (kind == Kind::Plain && message.size() < 10) {
                EXPECT_EQ(window->height(), layoutHeight);
            }
        }
    }
}

TEST(AlertPaneWindowController, LongButtonTitlesKeepTheRowsRightEdge)
{
    TestEnvironment env;
    // Short titles give the layout's own positions, to compare the stretched row with.
    AlertPaneWindowController layout(QStringLiteral("OK"), QStringLiteral("No"), QStringLiteral("Later"));
    const int rightEdge = layout.mOkButton->geometry().right();
    AlertPaneWindowController panel(QStringLiteral("Continue without backing up"), QStringLiteral("Go back"),
                                    QStringLiteral("Later"));
    // The default button is the rightmost and grows to the left, pushing the other two along. From
    // left to right the row stays third, alternate, default, without overlap.
    EXPECT_EQ(panel.mOkButton->geometry().right(), rightEdge);
    EXPECT_GT(panel.mOkButton->width(), layout.mOkButton->width());
    EXPECT_LT(panel.mCancelButton->geometry().right(), panel.mOkButton->geometry().left());
    EXPECT_LT(panel.mOtherButton->geometry().right(), panel.mCancelButton->geometry().left());
    // Five characters keep the layout width.
    EXPECT_EQ(layout.mOkButton->width(), AlertPaneWindowController(QStringLiteral("Abcde")).mOkButton->width());
}

TEST(AlertPaneWindowController, PanelCentresOnTheSavedMainWindowFrame)
{
    TestEnvironment env;
    AlertPaneWindowController panel(QStringLiteral("OK"));
    // With no frame saved, the position falls back to the origin.
    EXPECT_EQ(panel.centerToMainScreen(), QPointF(0, 0));

    writeSavedMainWindowFrame(QStringLiteral("100 200 800 600 0 0 1440 900"));
    const QSize size = panel.window()->size();
    // Half the panel's size is taken from the frame's centre, which is 100 + 400 = 500 across and
    // 200 + 300 = 500 down. A panel 400 wide would start at x = 300.
    const QPointF expected(100 + 400 - size.width() / 2.0, 200 + 300 - size.height() / 2.0);
    EXPECT_EQ(panel.centerToMainScreen(), expected);

    // Three numbers do not make a frame. The answer is the origin again, not the position worked
    // out from the last good frame.
    writeSavedMainWindowFrame(QStringLiteral("100 200 800"));
    EXPECT_EQ(panel.centerToMainScreen(), QPointF(0, 0));

    // The monitor's identifier maps to the main application's, so both name the same one.
    EXPECT_EQ(MainWindowFrame::sharedIdentifier(QStringLiteral("com.orvane.OrvaneMonitor")),
              QStringLiteral("com.orvane.Orvane"));
}

TEST(AlertPaneWindowController, ModalPanelIsPlacedOverTheMainWindow)
{
    TestEnvironment env;
    ASSERT_TRUE(MainWindowFrame::saveFrame(QRectF(100, 200, 800, 600)));
    AlertPaneWindowController panel(QStringLiteral("OK"));
    whenShown([&] { panel.mOkButton->click(); });
    panel.displayMessageWithTitleIsModal(QStringLiteral("m"), QStringLiteral("t"), true);
    // xPos and yPos keep the fraction that halving an odd size leaves, while pos() holds whole
    // pixels; hence the rounding in the second check.
    EXPECT_EQ(QPointF(panel.window()->xPos(), panel.window()->yPos()), panel.centerToMainScreen());
    EXPECT_EQ(panel.window()->pos(), panel.centerToMainScreen().toPoint());
}

TEST(AlertPaneWindowController, RichMessageIsSelectableInHelvetica)
{
    TestEnvironment env;
    AlertPaneWindowController panel(QStringLiteral("OK"));
    whenShown([&] { panel.mOkButton->click(); });
    panel.showMessageWithTitleIsModal(QStringLiteral("Allow access in <a href=\"https://example.invalid/\">settings</a>."),
                                      QStringLiteral("t"), true);
    EXPECT_EQ(panel.mMessageString->textFormat(), Qt::RichText);
    // Only one bit is tested, so other interaction flags, such as those for links, may be set as
    // well.
    EXPECT_TRUE(panel.mMessageString->textInteractionFlags() & Qt::TextSelectableByMouse);
    // family() gives the family that was asked for, so this holds even where Helvetica is not
    // installed and another font is drawn.
    EXPECT_EQ(panel.mMessageString->font().family(), QStringLiteral("Helvetica"));
    EXPECT_EQ(panel.mMessageString->font().pointSize(), 13);
}
