/*
 * A label that empties itself when its timer runs out. setAnimatedText shows the text and starts
 * the timer, made by the factory on first need and then reused; displayMethod is what the timer
 * calls.
 */
#include "ui/OVAnimatedTextField.h"

using namespace std::chrono_literals;

OVAnimatedTextField::OVAnimatedTextField(QWidget *parent)
    : OVAnimatedTextField(15s, false, parent)
{
}

OVAnimatedTextField::OVAnimatedTextField(std::chrono::milliseconds displayTime, bool keepsTextWhenGivenNone,
                                         QWidget *parent)
    : QLabel(parent)
    , mDisplayTime(displayTime)
    , mKeepsTextWhenGivenNone(keepsTextWhenGivenNone)
    , mTimerFactory(&OVDisplayTimer::create)
{
}

OVAnimatedTextField::~OVAnimatedTextField() = default;

void OVAnimatedTextField::setTimerFactory(OVDisplayTimer::Factory factory)
{
    // The old timer goes at once, so a text on show stays up untimed, and the next new text asks
    // the new factory.
    stopTimer();
    mDisplayTimer.reset();
    mTimerFactory = std::move(factory);
}

void OVAnimatedTextField::setAnimatedText(const QString &text)
{
    if (text.isNull() && mKeepsTextWhenGivenNone) {
        stopTimer();
        return;
    }
    // Qt compares a null and an empty string as equal, so clearing an empty field also ends here.
    if (text == this->text())
        return;
    setText(text);
    stopTimer();
    if (text.isEmpty())
        return;
    if (!mDisplayTimer)
        mDisplayTimer = mTimerFactory();
    mTimerRunning = true;
    mDisplayTimer->start(mDisplayTime, [this] { displayMethod(); });
}

void OVAnimatedTextField::displayMethod()
{
    stopTimer();
    setText(QString());
}

void OVAnimatedTextField::stopTimer()
{
    if (mDisplayTimer)
        mDisplayTimer->stop();
    mTimerRunning = false;
}
