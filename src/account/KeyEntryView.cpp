/*
 * Builds the form that asks for a private key: title, explanation, masked input, error line, busy
 * bar and a cancel/continue row, stacked in one column. It connects no signals and checks no
 * input; the public pointers let its owner do both.
 */
#include "account/KeyEntryView.h"

#include "account/SignInControls.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

KeyEntryView::KeyEntryView(bool thinClient, QWidget *parent)
    : QWidget(parent)
{
    // The two copies differ in this object name alone; the child widgets carry the same names in
    // both, so a lookup by name has to start from the right view.
    setObjectName(thinClient ? QStringLiteral("mThinClientEncryptionKeyView") : QStringLiteral("mNewEncryptionKeyView"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    column->addStretch();
    column->addWidget(SignInControls::viewTitle(tr("Enter your private encryption key")), 0, Qt::AlignHCenter);
    auto *explanation = new QLabel(tr("Your account uses a private key. Type it to back up and restore from this computer."));
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    privateKeyAcceptanceText = new QLineEdit;
    privateKeyAcceptanceText->setObjectName(QStringLiteral("mPrivateKeyAcceptanceText"));
    privateKeyAcceptanceText->setEchoMode(QLineEdit::Password);
    privateKeyAcceptanceText->setMinimumWidth(260);
    column->addWidget(privateKeyAcceptanceText);

    errorText = SignInControls::errorLabel(QStringLiteral("mEncryptionAcceptanceErrorText"));
    // Shown only once it is inside the form: a label without a parent
    // would open as a window of its own.
    column->addWidget(errorText);
    errorText->show();
    progress = SignInControls::busyBar(QStringLiteral("mEncryptionKeyProgressIndicator"));
    column->addWidget(progress);

    // The helper fills both button pointers through their addresses, so they are null until this
    // call.
    column->addLayout(SignInControls::cancelContinueRow(&cancelButton, QStringLiteral("mEncryptionKeyCancelBtn"),
                                                       &continueButton, QStringLiteral("mEncryptionKeyContinueBtn")));
    column->addStretch();
}
