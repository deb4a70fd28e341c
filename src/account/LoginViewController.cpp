#include "account/LoginViewController.h"

#include "shell/OVMainController.h"
#include "shell/OVMainWindow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

LoginViewController::LoginViewController(QObject *parent)
    : OVViewController(QStringLiteral("LoginView"), parent)
{
}

LoginViewController::~LoginViewController()
{
    for (QWidget *view : {mLoginView.data(), mSSOLoginView.data()}) {
        if (view && !view->parent())
            delete view;
    }
}

void LoginViewController::setDelegate(OVMainController *delegate)
{
    mDelegate = delegate;
}

OVMainController *LoginViewController::delegate() const
{
    return mDelegate;
}

void LoginViewController::setMainWindow(OVMainWindow *window)
{
    mMainWindow = window;
}

QWidget *LoginViewController::buildForm(const QString &name, bool withPassword)
{
    auto *form = new QWidget;
    form->setObjectName(name);
    auto *centre = new QHBoxLayout(form);
    auto *panel = new QWidget;
    panel->setMaximumWidth(440);
    centre->addWidget(panel);
    auto *column = new QVBoxLayout(panel);
    auto *title = new QLabel(withPassword ? tr("Sign in to your account") : tr("Sign in with single sign-on"));
    title->setObjectName(QStringLiteral("title"));
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.4);
    font.setBold(true);
    title->setFont(font);
    column->addStretch();
    column->addWidget(title, 0, Qt::AlignHCenter);

    auto *fields = new QFormLayout;
    auto *user = new QLineEdit;
    user->setObjectName(QStringLiteral("userName"));
    user->setPlaceholderText(tr("Email or username"));
    user->setMinimumWidth(260);
    fields->addRow(tr("Username"), user);
    if (withPassword) {
        auto *password = new QLineEdit;
        password->setObjectName(QStringLiteral("password"));
        password->setEchoMode(QLineEdit::Password);
        fields->addRow(tr("Password"), password);
    }
    column->addLayout(fields);
    auto *signIn = new QPushButton(tr("Sign In"));
    signIn->setObjectName(QStringLiteral("signIn"));
    signIn->setDefault(true);
    column->addWidget(signIn, 0, Qt::AlignHCenter);
    column->addStretch();
    if (withPassword)
        mUserTextField = user;
    else
        mSSOUserTextField = user;
    return form;
}

QWidget *LoginViewController::mNewLoginView()
{
    if (!mLoginView) {
        mLoginView = buildForm(QStringLiteral("mNewLoginView"), true);
        mUserTextField->setText(mPendingUserName);
    }
    return mLoginView;
}

QWidget *LoginViewController::mNewSSOLoginView()
{
    if (!mSSOLoginView) {
        mSSOLoginView = buildForm(QStringLiteral("mNewSSOLoginView"), false);
        mSSOUserTextField->setText(mPendingUserName);
    }
    return mSSOLoginView;
}

void LoginViewController::setErrorTextOnMachineDeleteForUser(const QString &text, const QString &user)
{
    mErrorText = text;
    updateUserTextfield(user);
}

void LoginViewController::updateUserTextfield(const QString &userName)
{
    mPendingUserName = userName;
    for (QLineEdit *field : {mUserTextField.data(), mSSOUserTextField.data()}) {
        if (field)
            field->setText(userName);
    }
}

QString LoginViewController::userTextfieldValue() const
{
    return mPendingUserName;
}
