/*
 * Builds a dialog for entering a verification code and turns its ways of closing into one signal.
 * The constructor creates the widgets and leaves them in public members; the code that owns the
 * window fills in the missing texts, connects the buttons and picks the countdown or resend page
 * with showTimerBox(). Escape arrives in reject(), which goes on to close(), and so reaches
 * closeEvent() like the close button does. There closing() is emitted, and its slots settle what
 * becomes of the window.
 */
#include "account/TwoStepVerificationWindow.h"

#include "account/SignInControls.h"
#include "ui/OVVerificationCodeAnimatedTextfield.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

TwoStepVerificationWindow::TwoStepVerificationWindow(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("twoSetpVerificationWindow"));
    // Opened with show(), the dialog leaves the other windows usable; exec() would make it modal
    // in spite of this.
    setModal(false);
    setWindowTitle(tr("Two-step verification"));
    auto *column = new QVBoxLayout(this);

    // Everything except the busy bar and the Cancel and Verify buttons lies in this box, so
    // disabling or hiding it acts on the message, the field, the timer and the links together
    // while those three stay as they are.
    twoFactorContainerBox = new QWidget;
    twoFactorContainerBox->setObjectName(QStringLiteral("twoFactorContainerBox"));
    twoFactorContainerBox->setAutoFillBackground(true);
    auto *inner = new QVBoxLayout(twoFactorContainerBox);
    twoFactorMessageLabel = new QLabel;
    twoFactorMessageLabel->setObjectName(QStringLiteral("twoFactorMessageLabel"));
    twoFactorMessageLabel->setWordWrap(true);
    twoFactorMessageLabel->setAlignment(Qt::AlignCenter);
    twoFactorTitleLbael = new QLabel;
    twoFactorTitleLbael->setObjectName(QStringLiteral("twoFactorTitleLbael"));
    twoFactorTitleLbael->setAlignment(Qt::AlignCenter);
    inner->addWidget(twoFactorMessageLabel);
    inner->addWidget(twoFactorTitleLbael);

    twoFactorAuthTextfield = new QLineEdit;
    twoFactorAuthTextfield->setObjectName(QStringLiteral("twoFactorAuthTextfield"));
    twoFactorAuthTextfield->setAlignment(Qt::AlignCenter);
    twoFactorAuthTextfield->setPlaceholderText(tr("Verification code"));
    // The field has no label tied to it, and a placeholder is no longer seen once text is typed,
    // so the same words are also given to screen readers as its name.
    twoFactorAuthTextfield->setAccessibleName(twoFactorAuthTextfield->placeholderText());
    inner->addWidget(twoFactorAuthTextfield);

    twoFactorTimerContainerBox = new QStackedWidget;
    twoFactorTimerLabelBox = new QWidget;
    auto *timerRow = new QHBoxLayout(twoFactorTimerLabelBox);
    timerTextLabel = new QLabel;
    timerTextLabel->setObjectName(QStringLiteral("timerTextLabel"));
    timerRow->addWidget(timerTextLabel, 0, Qt::AlignCenter);
    twoFactorResendBox = new QWidget;
    auto *resendRow = new QVBoxLayout(twoFactorResendBox);
    // Created without a text, like the Cancel and Verify buttons and several labels here; whoever
    // opens the window must set one, or the button appears blank.
    resendCodeBtn = new QPushButton;
    resendCodeBtn->setObjectName(QStringLiteral("resendCodeBtn"));
    resendNowTextLabel = new QLabel;
    resendNowTextLabel->setObjectName(QStringLiteral("resendNowTextLabel"));
    resendRow->addWidget(resendCodeBtn);
    resendRow->addWidget(resendNowTextLabel, 0, Qt::AlignCenter);
    // The first page added becomes the current one, so isTimerBoxShown() is true from the start.
    twoFactorTimerContainerBox->addWidget(twoFactorTimerLabelBox);
    twoFactorTimerContainerBox->addWidget(twoFactorResendBox);
    inner->addWidget(twoFactorTimerContainerBox);

    auto *infoRow = new QHBoxLayout;
    twoFactorInfoLabel = new QLabel(tr("Did not receive the code?"));
    twoFactorInfoLabel->setObjectName(QStringLiteral("twoFactorInfoLabel"));
    clickHereTopButton = SignInControls::linkButton(QStringLiteral("clickHereTopButton"));
    clickHereTopButton->setText(tr("Resend code"));
    infoRow->addStretch();
    infoRow->addWidget(twoFactorInfoLabel);
    infoRow->addWidget(clickHereTopButton);
    infoRow->addStretch();
    inner->addLayout(infoRow);

    twoFactorErrorLabel = new OVVerificationCodeAnimatedTextfield;
    twoFactorErrorLabel->setObjectName(QStringLiteral("twoFactorErrorLabel"));
    twoFactorSuccessMessageLabel = new OVVerificationCodeAnimatedTextfield;
    twoFactorSuccessMessageLabel->setObjectName(QStringLiteral("twoFactorSuccessMessageLabel"));
    // Both labels get the same treatment: long messages wrap instead of widening the dialog, and
    // plain text keeps markup in a message from being interpreted.
    for (QLabel *label : {static_cast<QLabel *>(twoFactorErrorLabel), static_cast<QLabel *>(twoFactorSuccessMessageLabel)}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        inner->addWidget(label);
    }

    trustThisDeivceCheckbox = new QCheckBox(tr("Trust this device"));
    trustThisDeivceCheckbox->setObjectName(QStringLiteral("trustThisDeivceCheckbox"));
    inner->addWidget(trustThisDeivceCheckbox);
    auto *emailRow = new QHBoxLayout;
    phoneOTPEmailAddessLabel = new QLabel;
    phoneOTPEmailAddessLabel->setObjectName(QStringLiteral("phoneOTPEmailAddessLabel"));
    receiveCodeByEmail = SignInControls::linkButton(QStringLiteral("receiveCodeByEmail"));
    receiveCodeByEmail->setText(tr("Receive verification code via email address"));
    emailRow->addWidget(phoneOTPEmailAddessLabel);
    emailRow->addWidget(receiveCodeByEmail);
    inner->addLayout(emailRow);
    column->addWidget(twoFactorContainerBox);

    auto *buttons = new QHBoxLayout;
    twoFactorAuthProgressInd = SignInControls::busyBar(QStringLiteral("twoFactorAuthProgressInd"));
    twoFactorAuthCancelBtn = new QPushButton;
    twoFactorAuthCancelBtn->setObjectName(QStringLiteral("twoFactorAuthCancelBtn"));
    twoFactorAuthVerifyBtn = new QPushButton;
    twoFactorAuthVerifyBtn->setObjectName(QStringLiteral("twoFactorAuthVerifyBtn"));
    // Enter in the code field presses Verify.
    twoFactorAuthVerifyBtn->setDefault(true);
    buttons->addWidget(twoFactorAuthProgressInd);
    buttons->addStretch();
    buttons->addWidget(twoFactorAuthCancelBtn);
    buttons->addWidget(twoFactorAuthVerifyBtn);
    column->addLayout(buttons);
    resize(460, 380);
}

// True brings up the countdown page, false the page with the resend button. It changes the page
// alone and neither starts nor stops a countdown.
void TwoStepVerificationWindow::showTimerBox(bool timer)
{
    twoFactorTimerContainerBox->setCurrentWidget(timer ? twoFactorTimerLabelBox : twoFactorResendBox);
}

// The signal goes out before the base class handles the event, so directly connected slots run
// while the window is still up. QDialog then calls reject() on a visible dialog and ignores the
// event if it is still visible afterwards; as the override below does not hide it, a slot of
// closing() has to hide the window for it to go away.
void TwoStepVerificationWindow::closeEvent(QCloseEvent *event)
{
    emit closing();
    QDialog::closeEvent(event);
}

// QDialog would hide the window here without a close event, and closing() would not be emitted on
// Escape. When the call comes from within closeEvent(), the nested close() returns at once, so the
// two do not loop.
void TwoStepVerificationWindow::reject()
{
    close();
}
