#pragma once

#include "account/SignInControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

// The user-name and password sign-in form. The main window shows one, and
// the thin-client mode shows its own copy in a separate window; the sign-in
// controller wires and styles both the same way.
class SignInFormView : public QWidget {
    Q_OBJECT
public:
    explicit SignInFormView(bool thinClient, QWidget *parent = nullptr);

    QLineEdit *userName = nullptr;
    QLineEdit *password = nullptr;
    QCheckBox *rememberMe = nullptr;
    QPushButton *loginButton = nullptr;
    QLabel *errorLabel = nullptr;
    QLabel *statusLine = nullptr;
    QProgressBar *progress = nullptr;
    QPushButton *diffUserButton = nullptr;
    QPushButton *switchUserButton = nullptr;
    QPushButton *forgotPassword = nullptr;
    QPushButton *signUp = nullptr;
    QPushButton *createAccount = nullptr;
    QPushButton *preferences = nullptr;
    QPushButton *help = nullptr;
    QPushButton *ssoButton = nullptr;
    QLabel *ssoArrow = nullptr;
    QPushButton *googleSignIn = nullptr;
    // The account chooser of an e-mail address with several accounts.
    QComboBox *emailListBox = nullptr;
    QPushButton *multipleAccountListButton = nullptr;
    ClickableBox *bottomView = nullptr;

signals:
    // A click anywhere on the bottom box.
    void bottomClicked();
};
