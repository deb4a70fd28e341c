#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

// The private key of an account, typed once when this computer does not hold
// it or the transfer utility refused the one it holds. Main window and
// thin-client window each have a copy.
class KeyEntryView : public QWidget {
    Q_OBJECT
public:
    explicit KeyEntryView(bool thinClient, QWidget *parent = nullptr);

    QLineEdit *privateKeyAcceptanceText = nullptr;
    QLabel *errorText = nullptr;
    QPushButton *continueButton = nullptr;
    QPushButton *cancelButton = nullptr;
    QProgressBar *progress = nullptr;
};
