/*
 * Runs the support request dialog from an empty form to a posted report. showErrorReportWindow
 * fills in the last signed-in user; sendErrorReport then validates the form, waits for the proxy
 * check, has a worker read the logs and hands over to postReport. The connection answers through
 * one of two delegate methods, which reset the window and emit reportFinished. The gate, the log
 * watcher and the connection each mark a stage under way, and together they keep a second report
 * from starting. Apart from reading the log text, the work stays on the window's own thread.
 */
#include "logs/SendErrorReportController.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCLogger.h"
#include "foundation/net/ProxyGate.h"
#include "foundation/net/ScriptController.h"
#include "foundation/net/ScriptURLConnection.h"
#include "foundation/net/URLRequest.h"
#include "session/Session.h"

#include <QFormLayout>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A QPointer turns null when its window is destroyed, so the next constructor never reaches a
// deleted one. It is returned by reference so that the constructor can assign to it.
QPointer<SendErrorReportController> &newest()
{
    static QPointer<SendErrorReportController> controller;
    return controller;
}

} // namespace

SendErrorReportController::SendErrorReportController(Session *session, QWidget *parent)
    : QDialog(parent)
    , mSession(session)
{
    // The earlier window is only hidden, not deleted; its owner still decides how long it lives.
    if (newest())
        newest()->hide();
    newest() = this;

    setWindowTitle(HCLocalizedString(QStringLiteral("ApplicationFullName")));
    // Naming the class in the selector keeps the background off the child widgets, which a bare
    // rule would colour as well.
    setStyleSheet(QStringLiteral("SendErrorReportController { background: rgb(247, 252, 252); }"));
    auto *layout = new QVBoxLayout(this);
    auto *fields = new QFormLayout;
    // Both labels stay empty until showErrorReportWindow sets their text.
    sendErrorUserName = new QLabel(this);
    HalcoveUserNameField = new QLabel(this);
    fields->addRow(sendErrorUserName, HalcoveUserNameField);
    userEmailIdField = new QLineEdit(this);
    fields->addRow(HCLocalizedString(QStringLiteral("Email address:")), userEmailIdField);
    userContactNumberField = new QLineEdit(this);
    fields->addRow(HCLocalizedString(QStringLiteral("Contact number:")), userContactNumberField);
    troubleTicketNumberField = new QLineEdit(this);
    fields->addRow(HCLocalizedString(QStringLiteral("Trouble ticket number:")), troubleTicketNumberField);
    mSubjectField = new QLineEdit(this);
    fields->addRow(HCLocalizedString(QStringLiteral("Subject:")), mSubjectField);
    layout->addLayout(fields);
    layout->addWidget(new QLabel(HCLocalizedString(QStringLiteral("Message:")), this));
    messageTextArea = new QPlainTextEdit(this);
    layout->addWidget(messageTextArea, 1);
    auto *buttons = new QHBoxLayout;
    sendErrorProgressIndicator = new QProgressBar(this);
    // A range from 0 to 0 makes Qt show a busy bar without a percentage, as no progress is
    // measured here.
    sendErrorProgressIndicator->setRange(0, 0);
    sendErrorProgressIndicator->setMaximumWidth(120);
    sendErrorProgressIndicator->hide();
    buttons->addWidget(sendErrorProgressIndicator);
    buttons->addStretch();
    mSendButton = new QPushButton(HCLocalizedString(QStringLiteral("Send")), this);
    // Lets Enter in one of the line fields press Send.
    mSendButton->setDefault(true);
    buttons->addWidget(mSendButton);
    layout->addLayout(buttons);
    connect(mSendButton, &QPushButton::clicked, this, &SendErrorReportController::sendErrorReport);
    resize(520, 460);
}

SendErrorReportController::~SendErrorReportController()
{
    // The connection has this window as its delegate, so a running request is stopped before the
    // window goes. A log read still under way needs no such step: the worker holds its own copy of
    // the sources, and its result is dropped with the watcher.
    if (mConnection)
        mConnection->stopLoading();
}

void SendErrorReportController::alert(const QString &message)
{
    // Without a session the message is dropped silently.
    if (mSession)
        mSession->askUserWithTitle(message, HCLocalizedString(QStringLiteral("ApplicationFullName")), {QStringLiteral("OK")});
}

// Bar and button change together. The disabled button only guards clicks; sendErrorReport is
// public and makes its own check.
void SendErrorReportController::setSending(bool sending)
{
    sendErrorProgressIndicator->setVisible(sending);
    mSendButton->setEnabled(!sending);
}

ErrorReport::Form SendErrorReportController::form() const
{
    // The values are matched by position, so their order must follow the fields of
    // ErrorReport::Form.
    return {HalcoveUserNameField->text(), userEmailIdField->text(),   userContactNumberField->text(),
            troubleTicketNumberField->text(), mSubjectField->text(), messageTextArea->toPlainText()};
}

bool SendErrorReportController::showErrorReportWindow()
{
    HCLogger::logMonitorTrace(QStringLiteral("Start of showErrorReport: In SchedulerController"));
    const std::optional<QString> userName = ErrorReport::lastSignInUserName();
    const QString appName = HCLocalizedString(QStringLiteral("ApplicationFullName"));
    // Checked before the form is touched, so a refusal leaves the window as it was.
    if (!userName) {
        alert(TextFormat::fill(HCLocalizedString(QStringLiteral("Please login to %@ to send the error report")), {appName}));
        return false;
    }
    sendErrorUserName->setText(HCLocalizedString(QStringLiteral("Orvane username")));
    HalcoveUserNameField->setText(*userName);
    userEmailIdField->clear();
    userContactNumberField->clear();
    troubleTicketNumberField->clear();
    mSubjectField->setText(TextFormat::fill(HCLocalizedString(QStringLiteral("%@ user feedback")), {appName}));
    messageTextArea->clear();
    setSending(false);
    show();
    // show alone does not bring forward a window that is already open behind others.
    raise();
    activateWindow();
    HCLogger::logMonitorTrace(QStringLiteral("Exit of showErrorReport: In SchedulerController"));
    return true;
}

void SendErrorReportController::sendErrorReport()
{
    HCLogger::logMonitorTrace(QStringLiteral("Start of sendErrorReport: In SchedulerController"));
    // Covers the three stages in which a report can be under way: posting, reading logs and
    // waiting for the proxy check.
    if (mConnection || mComposing || mGate.isWaiting())
        return;
    // Taken once, before the wait. Edits made while the report is being prepared do not reach it.
    const ErrorReport::Form values = form();
    if (const std::optional<QString> refusal = ErrorReport::validationMessage(values)) {
        alert(HCLocalizedString(*refusal));
        return;
    }
    setSending(true);
    // The window takes input while the proxy check waits; its close ends the
    // wait with nothing sent or shown.
    const QPointer<SendErrorReportController> self(this);
    // Events are handled during this call, so the window may be hidden or even destroyed by the
    // time it returns. That is why the Gone case tests self before it touches a member.
    switch (mGate.ask(this, this)) {
    case ProxyGate::Answer::Busy:
        return;
    case ProxyGate::Answer::Gone:
        // Opened again, the window sends afresh.
        if (self)
            setSending(false);
        return;
    case ProxyGate::Answer::Closed:
        HCLogger::logMonitorTrace(QStringLiteral("Proxy Failure:sned error report failed"));
        // The window is usable again before the alert appears, and listeners hear of the failure
        // last.
        setSending(false);
        alert(mGate.closedText(HCLocalizedString(QStringLiteral("Report couldn't be sent successfully.Try again"))));
        emit reportFinished(false);
        return;
    case ProxyGate::Answer::Open:
        break;
    }
    // The logs can be long: their tails are read on a worker while the
    // window goes on answering; a closed window drops the result.
    mComposing = new QFutureWatcher<QString>(this);
    // Connected before setFuture, so that a quick worker cannot finish unnoticed. With this as
    // context, Qt does not call the lambda once the window is destroyed.
    connect(mComposing, &QFutureWatcher<QString>::finished, this, [this, values] {
        const QString logs = mComposing->result();
        // The watcher is still emitting its signal, so it must not be deleted at once. Clearing
        // the pointer ends this stage, and postReport opens the next within the same event, so no
        // click can slip between them.
        mComposing->deleteLater();
        mComposing = nullptr;
        postReport(values, logs);
    });
    // The sources are collected here, on the window's thread, when the lambda is built; only
    // logsText runs on the worker.
    mComposing->setFuture(
        QtConcurrent::run([sources = ErrorReport::logSources()] { return ErrorReport::logsText(sources); }));
}

void SendErrorReportController::postReport(const ErrorReport::Form &values, const QString &logs)
{
    const QByteArray body = ErrorReport::formBody(values, ErrorReport::reportText(values, logs));
    const QUrl url = ScriptController::hostURL(QStringLiteral("WebApplicationHostURL"), QStringLiteral("/cgi-bin/Notify_unicode"));
    // From here until a delegate method clears it, this pointer blocks further sends.
    mConnection = ScriptURLConnection::initWithRequest(URLRequest::formRequest(url, body), this);
    // Set before loading starts, so that no outcome can arrive without a receiver.
    mConnection->setDelegate(this);
    mConnection->startLoading();
    HCLogger::logMonitorTrace(QStringLiteral("Exit of sendErrorReport: In SchedulerController"));
}

// Leaves the window open with its text in place, so the user can press Send again.
void SendErrorReportController::handleSendErrorReportFailure()
{
    setSending(false);
    alert(HCLocalizedString(QStringLiteral("Report couldn't be sent successfully.Try again")));
    emit reportFinished(false);
}

void SendErrorReportController::ConnectionDidReceivedDataConnection(const QByteArray &data, ScriptURLConnection *connection)
{
    Q_UNUSED(data);
    // Deleted later because the connection may still be on the call stack.
    if (connection)
        connection->deleteLater();
    // The QPointer would turn null only after the delayed deletion, and until then sendErrorReport
    // would refuse to start.
    mConnection = nullptr;
    setSending(false);
    alert(HCLocalizedString(QStringLiteral("Report sent successfully")));
    // Hidden before the signal, so listeners find the window already closed.
    hide();
    emit reportFinished(true);
}

void SendErrorReportController::connectionFailedWithErrorConnection(const ConnectionError &error, ScriptURLConnection *connection)
{
    HCLogger::logDaemonTrace(QStringLiteral("SendNotificatioonReports error %1").arg(error.localizedDescription));
    if (connection)
        connection->deleteLater();
    // Cleared before the shared failure path shows its alert, so a retry is possible from then on.
    mConnection = nullptr;
    handleSendErrorReportFailure();
}
