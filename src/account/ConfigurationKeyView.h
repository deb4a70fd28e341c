#pragma once

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>

// The choice of an account's encryption key before its first backup: the
// service's default key, or a private key typed twice. The main window shows
// one in its sign-in box; the thin-client mode its own copy in a window.
class ConfigurationKeyView : public QWidget {
    Q_OBJECT
public:
    // Ids of the key choice's buttons.
    static constexpr int kDefaultKey = 1;
    static constexpr int kPrivateKey = 2;

    explicit ConfigurationKeyView(bool thinClient, QWidget *parent = nullptr);

    int selectedKeyTag() const { return keyButton->checkedId(); }
    void selectKeyTag(int tag);

    QButtonGroup *keyButton = nullptr;
    QRadioButton *defaultKeyChoice = nullptr;
    QRadioButton *privateKeyChoice = nullptr;
    QLineEdit *privateKey = nullptr;
    QLineEdit *confirmationPrivateKey = nullptr;
    // What the default key means, and that a lost private key loses the data.
    QLabel *keyInfoText = nullptr;
    QLabel *warningText = nullptr;
    QLabel *errorText = nullptr;
    QPushButton *continueButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QProgressBar *progress = nullptr;
};
