/*
 * Builds the whole sign-in form in its constructor and leaves the parts in public pointers for the
 * controller to fill, show and connect. Rows appear on screen in the order they are added to the
 * column that formColumn returns. The only signal wired here is the bottom box's click, passed on
 * as bottomClicked. The thin-client flag changes three object names, moves the sign-up link and
 * hides the bottom box; the rest is the same in both forms.
 */
#include "account/SignInFormView.h"

#include "account/SignInControls.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using SignInControls::linkButton;

SignInFormView::SignInFormView(bool thinClient, QWidget *parent)
    : QWidget(parent)
{
    // Most child names, such as signIn and errorLabel, are the same in both forms, so a lookup by
    // name should start from the form it is meant for.
    setObjectName(thinClient ? QStringLiteral("mLoginWindowThinClientForm") : QStringLiteral("mNewLoginView"));
    // The help button and the bottom box must exist before formColumn is called, since it places
    // both. Link buttons come without text; those not given one here need it from outside.
    help = linkButton(QStringLiteral("mLoginHelpBtn"));
    createAccount = linkButton(QStringLiteral("mNewOrvaneUserButton"));
    bottomView = SignInControls::bottomBox(
        thinClient ? QStringLiteral("mThinClientBottomView") : QStringLiteral("mLoginBottomView"), createAccount);
    connect(bottomView, &ClickableBox::clicked, this, &SignInFormView::bottomClicked);
    QVBoxLayout *column = SignInControls::formColumn(this, tr("Sign in to your account"), help, bottomView);

    auto *fields = new QFormLayout;
    auto *nameRow = new QHBoxLayout;
    userName = SignInControls::nameField();
    multipleAccountListButton = SignInControls::accountListButton(QStringLiteral("mMultipleAccountListButton"));
    switchUserButton = linkButton(QStringLiteral("mSwitchUserBtn"));
    // Beside the name field; the link below is "Sign in as a different user".
    // Both switch accounts, but a screen reader tells them apart by name.
    switchUserButton->setToolTip(tr("Switch user"));
    switchUserButton->setAccessibleName(switchUserButton->toolTip());
    switchUserButton->hide();
    // The name field takes the spare width; the two buttons after it use no room while hidden.
    nameRow->addWidget(userName, 1);
    nameRow->addWidget(multipleAccountListButton);
    nameRow->addWidget(switchUserButton);
    fields->addRow(tr("Username"), nameRow);
    // The row is a layout, so the form cannot name the field by its label.
    if (auto *label = qobject_cast<QLabel *>(fields->labelForField(nameRow)))
        label->setBuddy(userName);
    password = new QLineEdit;
    password->setObjectName(QStringLiteral("password"));
    password->setEchoMode(QLineEdit::Password);
    fields->addRow(tr("Password"), password);
    column->addLayout(fields);

    emailListBox = new QComboBox;
    emailListBox->setObjectName(thinClient ? QStringLiteral("mThinClientEmailListBox") : QStringLiteral("mEmailListBox"));
    emailListBox->hide();
    column->addWidget(emailListBox);

    auto *options = new QHBoxLayout;
    rememberMe = new QCheckBox(tr("Remember me"));
    rememberMe->setObjectName(QStringLiteral("rememberMe"));
    // Ticked before anything outside can connect to the box, so this start value reaches no slot.
    rememberMe->setChecked(true);
    forgotPassword = linkButton(QStringLiteral("ForGotPassword"));
    options->addWidget(rememberMe);
    options->addStretch();
    options->addWidget(forgotPassword);
    column->addLayout(options);

    errorLabel = SignInControls::errorLabel(QStringLiteral("errorLabel"));
    column->addWidget(errorLabel);
    loginButton = SignInControls::signInButton(QStringLiteral("signIn"));
    column->addWidget(loginButton);

    auto *progressRow = new QHBoxLayout;
    progress = SignInControls::busyBar(QStringLiteral("mLogginProgressIndicator"));
    // Unlike the bar beside it, this label is not hidden; it is simply empty until a status is
    // set.
    statusLine = new QLabel;
    statusLine->setObjectName(QStringLiteral("statusLine"));
    statusLine->setAlignment(Qt::AlignCenter);
    statusLine->setTextFormat(Qt::PlainText);
    progressRow->addWidget(progress);
    progressRow->addWidget(statusLine, 1);
    column->addLayout(progressRow);

    auto *alternatives = new QHBoxLayout;
    ssoButton = linkButton(QStringLiteral("ssoLoginBtn"));
    ssoArrow = new QLabel(QStringLiteral("\u203A"));
    ssoArrow->setObjectName(QStringLiteral("ssoArrowImage"));
    googleSignIn = new QPushButton(tr("Sign in with Google"));
    googleSignIn->setObjectName(QStringLiteral("googleSignInButton"));
    alternatives->addWidget(ssoButton);
    alternatives->addWidget(ssoArrow);
    // Keeps the single sign-on link and its arrow at the left and the Google button at the right.
    alternatives->addStretch();
    alternatives->addWidget(googleSignIn);
    column->addLayout(alternatives);

    auto *links = new QHBoxLayout;
    preferences = linkButton(QStringLiteral("mPreferencesButton"));
    preferences->hide();
    diffUserButton = linkButton(QStringLiteral("mLoginAsDiffUserButton"));
    // Fixed here so that a screen reader has a name for the button whatever text it is given
    // later.
    diffUserButton->setAccessibleName(tr("Sign in as a different user"));
    diffUserButton->hide();
    signUp = linkButton(QStringLiteral("SignUpForNewAccount"));
    links->addWidget(preferences);
    links->addWidget(diffUserButton);
    // Preferences and the other-user link stay left of this stretch, and the main form's sign-up
    // link goes to its right.
    links->addStretch();
    column->addLayout(links);
    if (thinClient) {
        // The floating window's sign-up line is long and bold: a row of its
        // own, and no footer, which holds nothing there.
        column->addWidget(signUp, 0, Qt::AlignHCenter);
        bottomView->hide();
    } else {
        links->addWidget(signUp);
    }
    // Matches the stretch above the title, so the rows sit in the middle of the height.
    column->addStretch();
}
