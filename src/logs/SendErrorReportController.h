#pragma once

#include "logs/ErrorReport.h"

#include "foundation/net/ProxyGate.h"
#include "foundation/net/ScriptURLConnectionDelegate.h"

#include <QDialog>
#include <QPointer>

template <typename T>
class QFutureWatcher;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class ScriptURLConnection;
class Session;

// The support request's window: the form, Send and its progress. The report
// goes to the service's notify script; the user hears of the outcome only
// once the service has answered. The newest window is the only one open.
class SendErrorReportController : public QDialog, public ScriptURLConnectionDelegate {
    Q_OBJECT
public:
    // Alerts go through the session (not owned).
    explicit SendErrorReportController(Session *session, QWidget *parent = nullptr);
    ~SendErrorReportController() override;

    // Fills the form anew and shows it; false (after an alert) when nobody
    // has signed in yet.
    bool showErrorReportWindow();
    void sendErrorReport();
    void handleSendErrorReportFailure();

    ErrorReport::Form form() const;
    QLineEdit *emailField() const { return userEmailIdField; }
    QLineEdit *phoneField() const { return userContactNumberField; }
    QLineEdit *ticketField() const { return troubleTicketNumberField; }
    QLineEdit *subjectField() const { return mSubjectField; }
    QPlainTextEdit *messageArea() const { return messageTextArea; }
    QProgressBar *progress() const { return sendErrorProgressIndicator; }

    void ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection) override;
    void connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *connection) override;

signals:
    // The post ended: sent or not.
    void reportFinished(bool sent);

private:
    void alert(const QString &message);
    void setSending(bool sending);
    void postReport(const ErrorReport::Form &values, const QString &logs);

    Session *mSession;
    QLabel *sendErrorUserName = nullptr;
    QLabel *HalcoveUserNameField = nullptr;
    QLineEdit *userEmailIdField = nullptr;
    QLineEdit *userContactNumberField = nullptr;
    QLineEdit *troubleTicketNumberField = nullptr;
    QLineEdit *mSubjectField = nullptr;
    QPlainTextEdit *messageTextArea = nullptr;
    QProgressBar *sendErrorProgressIndicator = nullptr;
    QPushButton *mSendButton = nullptr;
    QPointer<ScriptURLConnection> mConnection;
    // The report's logs being read; null otherwise.
    QFutureWatcher<QString> *mComposing = nullptr;
    // The proxy check before the report is composed.
    ProxyGate mGate;
};
