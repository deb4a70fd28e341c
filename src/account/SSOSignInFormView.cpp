/*
 * Lays out the form from top to bottom: name row, account list, remember box, error, sign-in
 * button, progress and links. It holds no sign-in logic; apart from the bottom box, whose click it
 * passes on as a signal, the widgets are left for the owner to connect.
 */
#include "account/SSOSignInFormView.h"

#include "account/SignInControls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using SignInControls::linkButton;

// The flag changes only three object names: the form's, the bottom box's and the account list's.
// The others are equal in both copies, so a search by name must start from the right form.
SSOSignInFormView::SSOSignInFormView(bool thinClient, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(thinClient ? QStringLiteral("mThinClientSSOLoginForm") : QStringLiteral("mNewSSOLoginView"));
    help = linkButton(QStringLiteral("ssoHelpButton"));
    createAccount = linkButton(QStringLiteral("mSSOOrvaneCreateAccount"));
    // The create-account link must exist by now, as it is handed to the box.
    bottomView = SignInControls::bottomBox(
        thinClient ? QStringLiteral("mThinClientSSOBottomView") : QStringLiteral("mSSOLoginBottomView"), createAccount);
    connect(bottomView, &ClickableBox::clicked, this, &SSOSignInFormView::bottomClicked);
    QVBoxLayout *column = SignInControls::formColumn(this, tr("Sign in with single sign-on"), help, bottomView);

    auto *fields = new QFormLayout;
    auto *nameRow = new QHBoxLayout;
    userName = SignInControls::nameField();
    editButton = linkButton(QStringLiteral("editButton"));
    editButton->setText(QStringLiteral("\u270E"));
    // The edit button starts hidden, as does the account list below; the owner shows them when
    // needed.
    editButton->hide();
    multipleAccountListButton = SignInControls::accountListButton(QStringLiteral("mSSOMultipleAccountListButton"));
    // The stretch of 1 gives the spare width to the name field, not to the buttons.
    nameRow->addWidget(userName, 1);
    nameRow->addWidget(editButton);
    nameRow->addWidget(multipleAccountListButton);
    fields->addRow(tr("Username"), nameRow);
    column->addLayout(fields);
    emailListBox = new QComboBox;
    emailListBox->setObjectName(thinClient ? QStringLiteral("mThinClientSSOEmailListBox") : QStringLiteral("ssoEmailListBox"));
    emailListBox->hide();
    column->addWidget(emailListBox);

    rememberMe = new QCheckBox(tr("Remember me"));
    rememberMe->setObjectName(QStringLiteral("ssoRememberMe"));
    rememberMe->setChecked(true);
    column->addWidget(rememberMe, 0, Qt::AlignLeft);
    errorLabel = SignInControls::errorLabel(QStringLiteral("ssoErrorLabel"));
    column->addWidget(errorLabel);
    loginButton = SignInControls::signInButton(QStringLiteral("ssoLogin"));
    column->addWidget(loginButton);
    progress = SignInControls::busyBar(QStringLiteral("ssoProgress"));
    column->addWidget(progress);

    // The way back to the other form on a row of its own: with the two
    // links beside it the row is wider than the form.
    nonSSOButton = linkButton(QStringLiteral("loginWIthOrvaneAccount"));
    column->addWidget(nonSSOButton, 0, Qt::AlignLeft);
    auto *links = new QHBoxLayout;
    preferences = linkButton(QStringLiteral("ssoPreferencesButton"));
    signUp = linkButton(QStringLiteral("ssoSignUpButton"));
    links->addWidget(preferences);
    links->addStretch();
    links->addWidget(signUp);
    column->addLayout(links);
    // Takes up the spare height, so the rows keep together when the form grows.
    column->addStretch();
}
