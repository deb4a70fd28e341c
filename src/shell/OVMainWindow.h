#pragma once

#include <QMainWindow>
#include <QMouseEvent>
#include <QWindow>
#include <QPointer>
#include <QTimer>

class OVMainWindowDelegate;

// The one main window. Its frame is remembered in the application's
// preferences (where dialogs and the alert panel look for it); its delegate
// (the main controller) decides whether it may close. Every left or right
// press anywhere in the window first lets the delegate close the floating
// panels and help bubbles (OVMainWindowDelegate), then goes on as usual.
class OVMainWindow : public QMainWindow {
    Q_OBJECT
public:
    // The size a first start opens at: every tab fits it whole.
    static constexpr int kDefaultWidth = 1100;
    static constexpr int kDefaultHeight = 700;

    explicit OVMainWindow(QWidget *parent = nullptr);

    // The delegate outlives the window or is reset before it goes.
    void setDelegate(OVMainWindowDelegate *delegate);
    OVMainWindowDelegate *delegate() const;

    // Starts remembering the frame, and takes the saved one if there is one.
    void setFrameAutosaveName(const QString &name);
    QString frameAutosaveName() const { return mAutosaveName; }
    bool hasSavedFrame() const;
    void saveFrame() const;
    void restoreFrame();
    void center();

signals:
    void windowDidResize();
    void windowDidMove();
    // A burst of resizes has settled.
    void windowDidEndLiveResize();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The delegate decides; without one the window closes.
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    // Presses are seen at the window, once each, whichever widget takes them.
    void filterWindowEvents();
    void mouseDownInWindow(QMouseEvent *event);

    OVMainWindowDelegate *mDelegate = nullptr;
    QPointer<QWindow> mFilteredWindow;
    QString mAutosaveName;
    // Moves and resizes come in bursts; the frame is written once they settle.
    QTimer mSaveTimer;
    bool mLiveResize = false;
};
