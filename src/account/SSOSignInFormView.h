#pragma once

#include "account/SignInControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

// The single sign-on form: the account name only, the service's browser
// page does the rest. Main window and thin-client window each have a copy.
class SSOSignInFormView : public QWidget {
    Q_OBJECT
public:
    explicit SSOSignInFormView(bool thinClient, QWidget *parent = nullptr);

    QLineEdit *userName = nullptr;
    QCheckBox *rememberMe = nullptr;
    QPushButton *loginButton = nullptr;
    QPushButton *editButton = nullptr;
    QPushButton *nonSSOButton = nullptr;
    QLabel *errorLabel = nullptr;
    QProgressBar *progress = nullptr;
    QPushButton *preferences = nullptr;
    QPushButton *help = nullptr;
    QPushButton *createAccount = nullptr;
    QPushButton *signUp = nullptr;
    QPushButton *multipleAccountListButton = nullptr;
    QComboBox *emailListBox = nullptr;
    ClickableBox *bottomView = nullptr;

signals:
    void bottomClicked();
};
