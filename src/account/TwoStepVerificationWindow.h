#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>

class OVVerificationCodeAnimatedTextfield;

// The window that asks for a verification code sent by e-mail or SMS: the
// code, the countdown or the resend box, the trust box and the e-mail
// alternative. A dialog of the main window that does not block it.
class TwoStepVerificationWindow : public QDialog {
    Q_OBJECT
public:
    explicit TwoStepVerificationWindow(QWidget *parent = nullptr);

    QLabel *twoFactorMessageLabel = nullptr;
    QLabel *twoFactorTitleLbael = nullptr;
    QLineEdit *twoFactorAuthTextfield = nullptr;
    QPushButton *twoFactorAuthVerifyBtn = nullptr;
    QPushButton *twoFactorAuthCancelBtn = nullptr;
    QProgressBar *twoFactorAuthProgressInd = nullptr;
    QPushButton *clickHereTopButton = nullptr;
    QLabel *twoFactorInfoLabel = nullptr;
    QStackedWidget *twoFactorTimerContainerBox = nullptr;
    QWidget *twoFactorTimerLabelBox = nullptr;
    QLabel *timerTextLabel = nullptr;
    QWidget *twoFactorResendBox = nullptr;
    QLabel *resendNowTextLabel = nullptr;
    QPushButton *resendCodeBtn = nullptr;
    OVVerificationCodeAnimatedTextfield *twoFactorErrorLabel = nullptr;
    OVVerificationCodeAnimatedTextfield *twoFactorSuccessMessageLabel = nullptr;
    QCheckBox *trustThisDeivceCheckbox = nullptr;
    QLabel *phoneOTPEmailAddessLabel = nullptr;
    QPushButton *receiveCodeByEmail = nullptr;
    QWidget *twoFactorContainerBox = nullptr;

    bool isTimerBoxShown() const { return twoFactorTimerContainerBox->currentWidget() == twoFactorTimerLabelBox; }
    void showTimerBox(bool timer);

signals:
    // The close button or Escape; the controller decides what follows.
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
};
