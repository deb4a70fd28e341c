/*
 * Checks two kinds of input widget without waiting on real time or real user input. Self-clearing
 * lines get a hand-fired timer through setTimerFactory, so a test sees which interval was asked
 * for, fires it when it likes and then looks at the text. The computer name field gets synthetic
 * key, mouse and context menu events and must keep its length limit and refuse pasted text. The
 * widgets need a running QApplication, and the timer record must outlive the fields that use it.
 */
#include "ui/MultipleMacTextFieldFormatter.h"
#include "ui/OVAnimatedTextField.h"
#include "ui/OVMPCNameTextField.h"
#include "ui/OVVerificationCodeAnimatedTextfield.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// A timer the test fires by hand; it records every start and stop.
struct ManualTimers {
    struct Timer : OVDisplayTimer {
        // Not owned. Tests declare the ManualTimers before the field, so that the field and its
        // timer are destroyed first.
        ManualTimers *owner;
        explicit Timer(ManualTimers *o) : owner(o) {}
        void start(std::chrono::milliseconds interval, std::function<void()> fire) override
        {
            owner->starts.push_back(interval);
            owner->pending = std::move(fire);
        }
        void stop() override
        {
            ++owner->stops;
            owner->pending = nullptr;
        }
    };
    // Holds the interval of each start in order, so its size counts the starts and back() is the
    // latest display time.
    std::vector<std::chrono::milliseconds> starts;
    int stops = 0;
    std::function<void()> pending;

    OVDisplayTimer::Factory factory()
    {
        // The factory captures this, so the ManualTimers must stay at its address while a field
        // can still ask for a timer.
        return [this] { return std::make_unique<Timer>(this); };
    }
    void fire()
    {
        // The callback is moved out first because it may itself start or stop the timer, and both
        // assign to pending. Called in place, it could be destroyed while it runs.
        auto fire = std::move(pending);
        pending = nullptr;
        if (fire)
            fire();
    }
};

// Qt's platform layer offers a key as ShortcutOverride before the KeyPress, but sendEvent delivers
// just the event it is given. Both are sent here so that a widget that acts on either one behaves
// as with a real keyboard.
void sendKey(QWidget *widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, text);
    QApplication::sendEvent(widget, &override);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
}

} // namespace

TEST(SelfClearingFields, TextClearsAfterItsDisplayTime)
{
    struct Case {
        const char *name;
        std::function<OVAnimatedTextField *()> make;
        std::chrono::milliseconds time;
    };
    const Case cases[] = {
        {"operation line", [] { return new OVAnimatedTextField; }, 15s},
        {"verification line", [] { return new OVVerificationCodeAnimatedTextfield; }, 7s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ManualTimers timers;
        std::unique_ptr<OVAnimatedTextField> field(c.make());
        field->setTimerFactory(timers.factory());

        field->setAnimatedText(QStringLiteral("Restore started"));
        ASSERT_EQ(timers.starts.size(), 1u);
        EXPECT_EQ(timers.starts.back(), c.time);
        EXPECT_EQ(field->text(), QStringLiteral("Restore started"));

        // The same text keeps the running time.
        field->setAnimatedText(QStringLiteral("Restore started"));
        EXPECT_EQ(timers.starts.size(), 1u);
        EXPECT_EQ(timers.stops, 0);

        // A new text restarts the full time.
        field->setAnimatedText(QStringLiteral("Restore failed"));
        EXPECT_EQ(timers.starts.size(), 2u);
        EXPECT_EQ(timers.stops, 1);
        timers.fire();
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_FALSE(field->isTimerRunning());

        // An empty text clears and stops without a new timer.
        field->setAnimatedText(QStringLiteral("Done"));
        field->setAnimatedText(QStringLiteral(""));
        EXPECT_TRUE(field->text().isEmpty());
        EXPECT_FALSE(field->isTimerRunning());
        EXPECT_EQ(timers.starts.size(), 3u);
        // stop() empties pending, so nothing is left that could clear a later text.
        EXPECT_FALSE(timers.pending);
    }
}

TEST(SelfClearingFields, VerificationLineClearsDuringAModalDialogAndKeepsTextGivenNone)
{
    ManualTimers timers;
    OVVerificationCodeAnimatedTextfield field;
    field.setTimerFactory(timers.factory());
    field.setAnimatedText(QStringLiteral("Invalid code"));
    // A null QString differs here from the empty text in the test above: it stops the timer but
    // leaves "Invalid code" standing.
    field.setAnimatedText(QString());
    EXPECT_EQ(field.text(), QStringLiteral("Invalid code"));
    EXPECT_FALSE(field.isTimerRunning());

    field.setAnimatedText(QStringLiteral("Code sent"));
    QDialog dialog;
    QString seenInsideDialog = QStringLiteral("unset");
    // The zero timer can first fire inside exec(), whose nested event loop runs it. The text is
    // read before accept() ends that loop, which shows that clearing did not wait for the dialog
    // to close.
    QTimer::singleShot(0, &dialog, [&] {
        timers.fire();
        seenInsideDialog = field.text();
        dialog.accept();
    });
    dialog.exec();
    EXPECT_TRUE(seenInsideDialog.isEmpty());
}

TEST(ComputerNameField, LengthRuleCountsUtf16Units)
{
    struct Case {
        QString text;
        bool valid;
    };
    // U+1F600 lies outside the Basic Multilingual Plane, so QString stores it as a surrogate pair
    // and size() grows by 2, though the user sees one character.
    const QString nonBmp = QString::fromUcs4(U"\U0001F600");
    const Case cases[] = {
        {QString(64, QLatin1Char('a')), true},
        {QString(65, QLatin1Char('a')), false},
        {QString(62, QLatin1Char('a')) + nonBmp, true},  // 64 units
        {QString(63, QLatin1Char('a')) + nonBmp, false}, // 65 units
        {QString(), true},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MultipleMacTextFieldFormatter::isPartialStringValid(c.text), c.valid) << c.text.size();

    // Typing the 65th character leaves the field as it was.
    OVMPCNameTextField field;
    // The field is filled with b and the key types c, so a replaced character would show as well
    // as an added one.
    field.setText(QString(64, QLatin1Char('b')));
    sendKey(&field, Qt::Key_C, Qt::NoModifier, QStringLiteral("c"));
    EXPECT_EQ(field.text(), QString(64, QLatin1Char('b')));
}

TEST(ComputerNameField, RefusesPastingAndLeavesTheClipboardAlone)
{
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->setText(QStringLiteral("copied elsewhere"));
    OVMPCNameTextField field;
    field.setText(QStringLiteral("Mac"));
    field.show();
    field.setFocus();
    QApplication::processEvents();

    sendKey(&field, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    sendKey(&field, Qt::Key_Insert, Qt::ShiftModifier);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), field.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&field, &menu);
    // Where the platform has a primary selection, QLineEdit pastes it when the middle button is
    // released, so a press alone would not try that path.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent middle(type, QPointF(5, 5), field.mapToGlobal(QPointF(5, 5)), Qt::MiddleButton,
                           type == QEvent::MouseButtonPress ? Qt::MiddleButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&field, &middle);
    }
    EXPECT_EQ(field.text(), QStringLiteral("Mac"));
    EXPECT_EQ(clipboard->text(), QStringLiteral("copied elsewhere"));

    // Typing still works.
    field.setCursorPosition(3);
    sendKey(&field, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    EXPECT_EQ(field.text(), QStringLiteral("Mac1"));
}
