/*
 * Fills the account panel once, at construction, in one of two shapes chosen by signedOut. Both
 * get the settings, help and tutorial links. The early return leaves the other seven button
 * members null in the signed-out shape, so check isSignedOutPanel() or the pointer before using
 * one. No click is connected here; the buttons are public members for other code to connect.
 */
#include "account/AccountPanelView.h"

#include "account/SignInControls.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

using SignInControls::linkButton;

AccountPanelView::AccountPanelView(bool signedOut, QWidget *parent)
    : QWidget(parent)
    , mSignedOut(signedOut)
{
    setObjectName(signedOut ? QStringLiteral("mViewLogDisconnectView") : QStringLiteral("mDiconnectView"));
    // A plain child widget paints no background of its own, so without this the parent would show
    // through.
    setAutoFillBackground(true);
    auto *column = new QVBoxLayout(this);
    // The signed-out panel offers only the pages that need no account.
    accountSettings = linkButton(signedOut ? QStringLiteral("mAccountSettingsViewLogBtn") : QStringLiteral("AccountSettings"));
    onlineHelp = linkButton(signedOut ? QStringLiteral("mOnlineHelpViewLogBtn") : QStringLiteral("onlineHelp"));
    videoTutorial = linkButton(signedOut ? QStringLiteral("mVideoTutorialViewLogBtn") : QStringLiteral("mVideoTutorial"));
    if (!signedOut) {
        disconnectButton = linkButton(QStringLiteral("mDisconnectButton"));
        column->addWidget(disconnectButton);
    }
    column->addWidget(accountSettings);
    column->addWidget(onlineHelp);
    column->addWidget(videoTutorial);
    if (signedOut)
        return;
    preferences = linkButton(QStringLiteral("Preferences"));
    sendErrorReport = linkButton(QStringLiteral("SendErrorReport"));
    column->addWidget(preferences);
    column->addWidget(sendErrorReport);
    // The row has no parent until addLayout(), which also hands its three buttons to the panel.
    auto *bandwidth = new QHBoxLayout;
    bandwidthTest = linkButton(QStringLiteral("mBandwidthTestButton"));
    uploadSpeed = linkButton(QStringLiteral("Upload"));
    downloadSpeed = linkButton(QStringLiteral("Dowload"));
    bandwidth->addWidget(bandwidthTest);
    bandwidth->addWidget(uploadSpeed);
    bandwidth->addWidget(downloadSpeed);
    column->addLayout(bandwidth);
    diffUserButton = linkButton(QStringLiteral("mAccountPanelDiffUserButton"));
    diffUserButton->setToolTip(tr("Sign in as a different user"));
    diffUserButton->setAccessibleName(diffUserButton->toolTip());
    column->addWidget(diffUserButton);
}
