/*
 * Builds the form on which an account's encryption key is chosen and keeps its texts in step with
 * the choice. The constructor lays out the two radio buttons, the two key fields, the notices, the
 * error label, the progress bar and the button row in one column. The button group holds the
 * state: its checked id decides which notice is visible, and selectKeyTag changes that id from
 * code. Nothing here compares or checks the typed keys; the fields and buttons are public members
 * for the owner of the view to read and connect.
 */
#include "account/ConfigurationKeyView.h"

#include "account/SignInControls.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The format is localized first and filled second, so the translation table must hold the text
// with its "%@" still in it. The label has no parent until the caller adds it to a layout of the
// view.
QLabel *notice(const QString &name, const char *format)
{
    auto *label = new QLabel(TextFormat::fill(HCLocalizedString(QString::fromUtf8(format)),
                                              {HCLocalizedString(QStringLiteral("ApplicationFullName"))}));
    label->setObjectName(name);
    label->setWordWrap(true);
    return label;
}

} // namespace

ConfigurationKeyView::ConfigurationKeyView(bool thinClient, QWidget *parent)
    : QWidget(parent)
{
    // The object name tells the two copies of the form apart; the two notices below also get names
    // by mode, while the other controls have the same names in both.
    setObjectName(thinClient ? QStringLiteral("mThinClientConfigurationView") : QStringLiteral("mNewConfigurationView"));
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    // Tight enough for the key notice to fit the sign-in box.
    column->setSpacing(1);
    // This stretch and the one at the end share the spare height, which keeps the form in the
    // vertical middle.
    column->addStretch();
    column->addWidget(SignInControls::viewTitle(tr("Set your encryption key")), 0, Qt::AlignHCenter);

    keyButton = new QButtonGroup(this);
    defaultKeyChoice = new QRadioButton(tr("Default encryption key"));
    defaultKeyChoice->setObjectName(QStringLiteral("mKeyButtonDefault"));
    privateKeyChoice = new QRadioButton(tr("Private encryption key"));
    privateKeyChoice->setObjectName(QStringLiteral("mKeyButtonPrivate"));
    // The ids given here are what selectedKeyTag returns and selectKeyTag takes. The group is
    // exclusive by default, so checking one button unchecks the other.
    keyButton->addButton(defaultKeyChoice, kDefaultKey);
    keyButton->addButton(privateKeyChoice, kPrivateKey);
    defaultKeyChoice->setChecked(true);
    column->addWidget(defaultKeyChoice);
    keyInfoText = notice(thinClient ? QStringLiteral("mThinClientPvtKeyEncyptionInfoTextField")
                                    : QStringLiteral("mPvtKeyEncyptionInfoTextField"),
                         "%@ will set an encryption key to encrypt all your data");
    column->addWidget(keyInfoText);
    column->addWidget(privateKeyChoice);

    auto *fields = new QFormLayout;
    privateKey = SignInControls::secureField(QStringLiteral("mPrivateKey"));
    confirmationPrivateKey = SignInControls::secureField(QStringLiteral("mConfirmationPrivateKey"));
    fields->addRow(tr("Encryption key"), privateKey);
    fields->addRow(tr("Confirm encryption key"), confirmationPrivateKey);
    column->addLayout(fields);
    warningText = notice(thinClient ? QStringLiteral("mThinClientWarningTextField") : QStringLiteral("mWarningTextField"),
                         "%@ does not store your private encryption key on its servers. It is recommended that you "
                         "archive it safely. Without your private encryption key, you will NOT be able to retrieve "
                         "your data. We will not be able to provide the private encryption key information.");
    column->addWidget(warningText);
    // Each text speaks of one choice: only the chosen one's is shown.
    const auto showNotice = [this] {
        keyInfoText->setVisible(selectedKeyTag() == kDefaultKey);
        warningText->setVisible(selectedKeyTag() == kPrivateKey);
    };
    // A change of choice signals twice, once for the button going off and once for the one going
    // on. The handler ignores the arguments and reads the checked id, so both calls lead to the
    // same result.
    connect(keyButton, &QButtonGroup::idToggled, this, showNotice);
    // The default button was checked before the connection existed, so the first state has to be
    // applied by hand; otherwise both notices would start out visible.
    showNotice();

    errorText = SignInControls::errorLabel(QStringLiteral("mEncryptionConfigurationErrorText"));
    // Shown only once it is inside the form: a label without a parent
    // would open as a window of its own.
    column->addWidget(errorText);
    errorText->show();
    progress = SignInControls::busyBar(QStringLiteral("mOVConfigurationProgressIndicator"));
    column->addWidget(progress);

    // Both button members are passed by address for the row to fill in and are null before this
    // call.
    column->addLayout(SignInControls::cancelContinueRow(&cancelButton, QStringLiteral("mConfigPrivateKeyCancelBtn"),
                                                       &continueButton, QStringLiteral("mConfigPrivateKeyContinueBtn")));
    column->addStretch();
}

void ConfigurationKeyView::selectKeyTag(int tag)
{
    // An id without a button, such as 0 or 3, leaves the current choice alone. A valid one goes
    // through the toggle signal, so the notices follow.
    if (QAbstractButton *button = keyButton->button(tag))
        button->setChecked(true);
}
