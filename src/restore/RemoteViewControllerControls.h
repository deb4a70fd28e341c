#pragma once

#include "restore/RemoteViewController.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

// The controls of the restore view. The restore tab lays them out; until
// then they are children of the view, in no layout.
struct RemoteViewController::Controls {
    QComboBox *mDestination = nullptr;
    QComboBox *mNickName = nullptr;
    QComboBox *selectLocalRestoreDevicePopup = nullptr;
    QPushButton *mRefreshButton = nullptr;
    QPushButton *mRestoreButton = nullptr;
    QPushButton *backButton = nullptr;
    QPushButton *changeDateBtn = nullptr;
    QPushButton *snapShotForDedup = nullptr;
    QPushButton *mrRestoreDestinationButton = nullptr;
    QLineEdit *mRestoreDestinationLabel = nullptr;
    QLabel *mImgView2 = nullptr;
    QLabel *mImgView3 = nullptr;
    QLabel *mImgViewRefreshGuide = nullptr;
    QLabel *mOutputLabel = nullptr;
    QLabel *mOpLabel = nullptr;
};
