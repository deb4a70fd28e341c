/*
 * Builds a small dialog with a code field, a message line, a busy bar and two buttons, and reports
 * when it is asked to close. It neither checks the code nor connects the buttons: whoever opens it
 * does that through the public widgets. Each way of dismissing it leads through closeEvent.
 */
#include "account/OneTimeCodeWindow.h"

#include "account/SignInControls.h"
#include "ui/OVVerificationCodeAnimatedTextfield.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

OneTimeCodeWindow::OneTimeCodeWindow(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("oneTimeCodeVerificationWindow"));
    // Other windows stay usable while the code is being asked for.
    setModal(false);
    setWindowTitle(tr("Two-step verification"));
    auto *column = new QVBoxLayout(this);
    auto *title = new QLabel(tr("Enter the one-time code from your authenticator app"));
    title->setWordWrap(true);
    title->setAlignment(Qt::AlignCenter);
    column->addWidget(title);
    oneTimeCodeVerificationTextfield = new QLineEdit;
    oneTimeCodeVerificationTextfield->setObjectName(QStringLiteral("oneTimeCodeVerificationTextfield"));
    oneTimeCodeVerificationTextfield->setAlignment(Qt::AlignCenter);
    column->addWidget(oneTimeCodeVerificationTextfield);
    oneTimeCodeErrorLabel = new OVVerificationCodeAnimatedTextfield;
    oneTimeCodeErrorLabel->setObjectName(QStringLiteral("oneTimeCodeErrorLabel"));
    oneTimeCodeErrorLabel->setAlignment(Qt::AlignCenter);
    // Markup in a message is shown as typed, not rendered.
    oneTimeCodeErrorLabel->setTextFormat(Qt::PlainText);
    column->addWidget(oneTimeCodeErrorLabel);
    auto *buttons = new QHBoxLayout;
    oneTimeCodeProgessInd = SignInControls::busyBar(QStringLiteral("oneTimeCodeProgessInd"));
    // Both buttons are created without a caption; it has to be set from outside.
    oneTimeCodeAuthCancelBtn = new QPushButton;
    oneTimeCodeAuthCancelBtn->setObjectName(QStringLiteral("oneTimeCodeAuthCancelBtn"));
    oneTimeCodeAuthSubmitCodeBtn = new QPushButton;
    oneTimeCodeAuthSubmitCodeBtn->setObjectName(QStringLiteral("oneTimeCodeAuthSubmitCodeBtn"));
    oneTimeCodeAuthSubmitCodeBtn->setDefault(true);
    buttons->addWidget(oneTimeCodeProgessInd);
    buttons->addStretch();
    buttons->addWidget(oneTimeCodeAuthCancelBtn);
    buttons->addWidget(oneTimeCodeAuthSubmitCodeBtn);
    column->addLayout(buttons);
    resize(420, 220);
}

void OneTimeCodeWindow::closeEvent(QCloseEvent *event)
{
    // Emitted before the base class handles the event.
    emit closing();
    QDialog::closeEvent(event);
}

// Escape arrives here. Passing it to close() raises a close event, so closing is emitted for it
// too.
void OneTimeCodeWindow::reject()
{
    close();
}
