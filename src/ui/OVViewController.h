#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

class Session;

// What every feature view controller shares: the name of the view it is
// made from, its view (built on first use by loadView), and the session it
// reaches the rest of the program through (not owned).
class OVViewController : public QObject {
    Q_OBJECT
public:
    explicit OVViewController(const QString &nibName, QObject *parent = nullptr);
    ~OVViewController() override;

    QString nibName() const { return mNibName; }
    QWidget *view();
    bool isViewLoaded() const { return !mView.isNull(); }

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
    // Called once the built view is the controller's, for the work that
    // waited for it.
    virtual void viewDidLoad() {}

private:
    QString mNibName;
    QString mStatusMessage;
    QPointer<QWidget> mView;
    Session *mSession = nullptr;
    QPointer<QObject> mSessionObject;
};
