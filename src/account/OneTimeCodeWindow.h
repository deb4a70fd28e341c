/*
 * Declares a dialog that leaves its input, buttons and message line open to its owner and signals
 * when it is being closed.
 */
#pragma once

#include <QDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

class OVVerificationCodeAnimatedTextfield;

// The window that asks for a one-time code the user already holds.
class OneTimeCodeWindow : public QDialog {
    Q_OBJECT
public:
    explicit OneTimeCodeWindow(QWidget *parent = nullptr);

    // The layouts make the dialog the parent of these widgets, which it deletes with itself.
    QLineEdit *oneTimeCodeVerificationTextfield = nullptr;
    QPushButton *oneTimeCodeAuthSubmitCodeBtn = nullptr;
    QPushButton *oneTimeCodeAuthCancelBtn = nullptr;
    QProgressBar *oneTimeCodeProgessInd = nullptr;
    OVVerificationCodeAnimatedTextfield *oneTimeCodeErrorLabel = nullptr;

signals:
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;
};
