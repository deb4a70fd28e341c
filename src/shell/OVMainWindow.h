#pragma once

#include <QMainWindow>
#include <QPointer>

class OVMainController;

// The one main window. Its frame is remembered under an autosave name; its
// delegate (the main controller) decides whether it may close.
class OVMainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit OVMainWindow(QWidget *parent = nullptr);

    void setDelegate(OVMainController *delegate);
    OVMainController *delegate() const;

    // The settings key of the saved frame: "NSWindow Frame <name>".
    void setFrameAutosaveName(const QString &name);
    QString frameAutosaveName() const { return mAutosaveName; }
    static QString frameKey(const QString &name);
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
};
