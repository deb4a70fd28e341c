#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class OVMainController;
class Session;

// What every feature view controller shares: the name of the view it is
// made from, its view (built on first use by loadView), and the main
// controller it reports to (not owned).
class OVViewController : public QObject {
    Q_OBJECT
public:
    explicit OVViewController(const QString &nibName, QObject *parent = nullptr);
    ~OVViewController() override;

    QString nibName() const { return mNibName; }
    QWidget *view();
    bool isViewLoaded() const { return !mView.isNull(); }

    // The controller is known here by name only; the caller, which knows
    // its type, hands it over.
    template <class Controller>
    void setMainController(Controller *controller)
    {
        mMainController = controller;
        mMainControllerObject = controller;
        setSession(controller);
    }
    OVMainController *mainController() const { return mMainControllerObject ? mMainController : nullptr; }

    // What the view reaches the rest of the program through; null before
    // the shell has handed it over.
    Session *session() const { return mSessionObject ? mSession : nullptr; }
    // The session is a QObject too, known here by name only.
    template <class SessionObject>
    void setSession(SessionObject *session)
    {
        mSession = session;
        mSessionObject = session;
    }

    // Redraws for the current appearance.
    virtual void themeChanged() {}

    // The line the view shows about its last operation (why it did not start).
    QString statusMessage() const { return mStatusMessage; }
    void setStatusMessage(const QString &text) { mStatusMessage = text; }

protected:
    // Builds the view; the default is an empty one named after the nib.
    virtual QWidget *loadView();

private:
    QString mNibName;
    QString mStatusMessage;
    QPointer<QWidget> mView;
    OVMainController *mMainController = nullptr;
    QPointer<QObject> mMainControllerObject;
    Session *mSession = nullptr;
    QPointer<QObject> mSessionObject;
};
