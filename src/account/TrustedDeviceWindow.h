#pragma once

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

class OVVerificationCodeAnimatedTextfield;

// The window that asks for the one-time code mailed before an online
// restore on a computer the account does not trust yet. Runs modally.
class TrustedDeviceWindow : public QDialog {
    Q_OBJECT
public:
    explicit TrustedDeviceWindow(QWidget *parent = nullptr);

    QLabel *twoFAMessage = nullptr;
    QLineEdit *twoStepVerificationCodeTextField = nullptr;
    QPushButton *twoStepTrustButton = nullptr;
    QPushButton *twoStepCancelButton = nullptr;
    QPushButton *resendButton = nullptr;
    QPushButton *resendNowButton = nullptr;
    QStackedWidget *twoStepTimerContainerBox = nullptr;
    QWidget *twoStepTimerBox = nullptr;
    QLabel *twoStepTimerLabel = nullptr;
    QWidget *twoStepResendNowBox = nullptr;
    OVVerificationCodeAnimatedTextfield *twoStepVerificationErrorLabel = nullptr;
    OVVerificationCodeAnimatedTextfield *twoStepVerificationSuccessMessageLabel = nullptr;

    bool isTimerBoxShown() const { return twoStepTimerContainerBox->currentWidget() == twoStepTimerBox; }
    void showTimerBox(bool timer);

signals:
    void shown();

protected:
    void showEvent(QShowEvent *event) override;
};
