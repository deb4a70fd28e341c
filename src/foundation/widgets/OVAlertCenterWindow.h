#pragma once

#include <QDialog>

// The alert panel's window. Asked to centre itself, it moves to its stored
// origin instead, so that panels appear over the main window's saved frame.
class OVAlertCenterWindow : public QDialog {
    Q_OBJECT
public:
    explicit OVAlertCenterWindow(QWidget *parent = nullptr);

    double xPos() const { return mXPos; }
    void setXPos(double x);
    double yPos() const { return mYPos; }
    void setYPos(double y);
    // True once an origin was stored.
    bool hasStoredOrigin() const { return mHasOrigin; }

    // Moves the window to (xPos, yPos); without a stored origin it is centred
    // on the screen.
    void center();

    // Escape: asks the controller instead of closing.
    void reject() override;

signals:
    // Escape and the window manager's close ask the controller; the panel
    // only goes away through its buttons.
    void dismissRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    double mXPos = 0;
    double mYPos = 0;
    bool mHasOrigin = false;
};
