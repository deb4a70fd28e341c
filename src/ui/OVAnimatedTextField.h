#pragma once

#include "ui/OVDisplayTimer.h"

#include <QLabel>

#include <chrono>
#include <memory>

// A message line whose text clears itself a while after it was shown
// (15 s). The same text again keeps the running time; a new text shows
// for the full time.
class OVAnimatedTextField : public QLabel {
    Q_OBJECT
public:
    explicit OVAnimatedTextField(QWidget *parent = nullptr);
    ~OVAnimatedTextField() override;

    void setAnimatedText(const QString &text);
    // Ends the display now: stops the timer and shows nothing.
    void displayMethod();

    std::chrono::milliseconds displayTime() const { return mDisplayTime; }
    bool isTimerRunning() const { return mTimerRunning; }
    // Tests hand in their own timers.
    void setTimerFactory(OVDisplayTimer::Factory factory);

protected:
    OVAnimatedTextField(std::chrono::milliseconds displayTime, bool keepsTextWhenGivenNone, QWidget *parent);

private:
    void stopTimer();

    std::chrono::milliseconds mDisplayTime;
    // Given no text at all (a null text), keep the shown one and only stop
    // the timer, instead of clearing it.
    bool mKeepsTextWhenGivenNone;
    OVDisplayTimer::Factory mTimerFactory;
    std::unique_ptr<OVDisplayTimer> mDisplayTimer;
    bool mTimerRunning = false;
};
