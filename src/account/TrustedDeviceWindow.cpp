/*
 * Builds a dialog out of a message, a code field, a countdown or resend page, two result labels
 * and the Cancel and Trust buttons, and tells when it appears. The constructor creates the widgets
 * once and leaves them in public members, so the code that runs the dialog sets the message and
 * the time and connects the buttons; no button is connected here. showTimerBox() later swaps the
 * page in the middle, and showEvent() passes a show on as a signal.
 */
#include "account/TrustedDeviceWindow.h"

#include "account/SignInControls.h"
#include "ui/OVVerificationCodeAnimatedTextfield.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TrustedDeviceWindow::TrustedDeviceWindow(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("twoStepVerificationWindow"));
    setWindowTitle(tr("Trusted device"));
    auto *column = new QVBoxLayout(this);
    // Widgets are created without a parent here; adding them to a layout of the dialog gives them
    // one, and the dialog then deletes them.
    twoFAMessage = new QLabel;
    twoFAMessage->setObjectName(QStringLiteral("twoFAMessage"));
    twoFAMessage->setAlignment(Qt::AlignCenter);
    twoFAMessage->setWordWrap(true);
    column->addWidget(twoFAMessage);
    twoStepVerificationCodeTextField = new QLineEdit;
    twoStepVerificationCodeTextField->setObjectName(QStringLiteral("twoStepVerificationCodeTextField"));
    twoStepVerificationCodeTextField->setAlignment(Qt::AlignCenter);
    column->addWidget(twoStepVerificationCodeTextField);

    twoStepTimerContainerBox = new QStackedWidget;
    twoStepTimerContainerBox->setAutoFillBackground(true);
    twoStepTimerBox = new QWidget;
    auto *timerRow = new QHBoxLayout(twoStepTimerBox);
    twoStepTimerLabel = new QLabel;
    twoStepTimerLabel->setObjectName(QStringLiteral("twoStepTimerLabel"));
    resendButton = SignInControls::linkButton(QStringLiteral("resendButton"));
    resendButton->setText(tr("Resend code"));
    timerRow->addWidget(twoStepTimerLabel, 1);
    timerRow->addWidget(resendButton);
    twoStepResendNowBox = new QWidget;
    auto *resendRow = new QHBoxLayout(twoStepResendNowBox);
    resendNowButton = new QPushButton(tr("Your verification code has expired! Resend Now!"));
    resendNowButton->setObjectName(QStringLiteral("resendNowButton"));
    resendRow->addWidget(resendNowButton);
    // A stacked widget shows the first page it is given, so a new window starts on the countdown
    // page until showTimerBox(false) is called.
    twoStepTimerContainerBox->addWidget(twoStepTimerBox);
    twoStepTimerContainerBox->addWidget(twoStepResendNowBox);
    column->addWidget(twoStepTimerContainerBox);

    twoStepVerificationErrorLabel = new OVVerificationCodeAnimatedTextfield;
    twoStepVerificationErrorLabel->setObjectName(QStringLiteral("twoStepVerificationErrorLabel"));
    twoStepVerificationSuccessMessageLabel = new OVVerificationCodeAnimatedTextfield;
    twoStepVerificationSuccessMessageLabel->setObjectName(QStringLiteral("twoStepVerificationSuccessMessageLabel"));
    // The casts give the braced list one element type; without them it would hold pointers to the
    // subclass, which the loop variable also accepts, but the settings below need nothing beyond
    // QLabel. Plain text keeps markup in a message from being interpreted.
    for (QLabel *label : {static_cast<QLabel *>(twoStepVerificationErrorLabel),
                          static_cast<QLabel *>(twoStepVerificationSuccessMessageLabel)}) {
        label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText);
        column->addWidget(label);
    }
    auto *buttons = new QHBoxLayout;
    twoStepCancelButton = new QPushButton(tr("Cancel"));
    twoStepCancelButton->setObjectName(QStringLiteral("twoStepCancelButton"));
    twoStepTrustButton = new QPushButton(tr("Trust this device"));
    twoStepTrustButton->setObjectName(QStringLiteral("twoStepTrustButton"));
    // Enter in the code field presses this button.
    twoStepTrustButton->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(twoStepCancelButton);
    buttons->addWidget(twoStepTrustButton);
    column->addLayout(buttons);
    resize(480, 300);
}

void TrustedDeviceWindow::showTimerBox(bool timer)
{
    twoStepTimerContainerBox->setCurrentWidget(timer ? twoStepTimerBox : twoStepResendNowBox);
}

// The base class handles the event first, then shown() goes out. A window can get more than one
// show event in its life, so a slot must cope with being called again.
void TrustedDeviceWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    emit shown();
}
