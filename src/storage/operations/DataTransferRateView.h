#pragma once

#include <QString>

// The bandwidth test window as DataTransferRateController drives it. The
// window itself lives with the widgets; the controller only tells it which
// state to show. Called on the main thread.
class DataTransferRateView {
public:
    virtual ~DataTransferRateView() = default;

    // The two check-state test buttons.
    virtual void setTestButtons(bool downTestOn, bool upTestOn, bool enabled) = 0;
    // Progress state: result panel hidden, fields emptied, title, message,
    // spinner running, window in front.
    virtual void launchWindowWithNameMsg(const QString &name, const QString &msg) = 0;
    // Result state: spinner stopped, the three texts shown, buttons enabled.
    virtual void upDateResultWithTimeMsgTitle(const QString &speed, const QString &time, const QString &msg,
                                              const QString &title) = 0;
    // Hides the window.
    virtual void orderOut() = 0;
    // A modal alert with one "OK" button, titled with the application's name.
    virtual void showAlert(const QString &message) = 0;
};
