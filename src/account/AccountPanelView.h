#pragma once

#include <QPushButton>
#include <QWidget>

// The content of the panel below the tab area's account button: the account
// actions once signed in, or the help links while signed out.
class AccountPanelView : public QWidget {
    Q_OBJECT
public:
    explicit AccountPanelView(bool signedOut, QWidget *parent = nullptr);

    bool isSignedOutPanel() const { return mSignedOut; }

    // Signed-in panel.
    QPushButton *disconnectButton = nullptr;
    QPushButton *accountSettings = nullptr;
    QPushButton *onlineHelp = nullptr;
    QPushButton *videoTutorial = nullptr;
    QPushButton *preferences = nullptr;
    QPushButton *sendErrorReport = nullptr;
    QPushButton *bandwidthTest = nullptr;
    QPushButton *uploadSpeed = nullptr;
    QPushButton *downloadSpeed = nullptr;
    QPushButton *diffUserButton = nullptr;

private:
    bool mSignedOut;
};
