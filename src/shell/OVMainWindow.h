#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QTimer>

class OVMainController;

// The one main window. Its frame is remembered in the application's
// preferences (where dialogs and the alert panel look for it); its delegate
// (the main controller) decides whether it may close.
class OVMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit OVMainWindow(QWidget *parent = nullptr);

    void setDelegate(OVMainController *delegate);
    OVMainController *delegate() const;

    // Starts remembering the frame, and takes the saved one if there is one.
    void setFrameAutosaveName(const QString &name);
    QString frameAutosaveName() const { return mAutosaveName; }
    bool hasSavedFrame() const;
    void saveFrame() const;
    void restoreFrame();
    void center();

signals:
    void windowDidResize();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void moveEvent(QMoveEvent *event) override;

private:
    QPointer<OVMainController> mDelegate;
    QString mAutosaveName;
    // Moves and resizes come in bursts; the frame is written once they settle.
    QTimer mSaveTimer;
};
