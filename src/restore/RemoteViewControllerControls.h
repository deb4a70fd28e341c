#pragma once

#include "restore/RemoteViewController.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>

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
    // "Restore to:", shown with the folder it names.
    QLabel *mRestoreDestinationTitle = nullptr;
    QLabel *mImgView2 = nullptr;
    QLabel *mImgView3 = nullptr;
    QLabel *mImgViewRefreshGuide = nullptr;
    QLabel *mOutputLabel = nullptr;
    QLabel *mOpLabel = nullptr;
    // The busy indicator of listings.
    QProgressBar *mContinuousProgress = nullptr;
    // The box of the split view and, below it, the progress panel; the
    // split view holds the tree and at most one side panel.
    QWidget *mainContainerBox = nullptr;
    QSplitter *mSplitView = nullptr;
    QWidget *mTreeArea = nullptr;
    // The source choices with their images, and the command buttons.
    QRadioButton *radioBtn = nullptr;
    QRadioButton *secondRadioBtn = nullptr;
    QLabel *mRestoreFileFromOrvaneButton = nullptr;
    QLabel *mRestoreFromLocalButton = nullptr;
    QLabel *mSelectDeviceLbl = nullptr;
    QLabel *mRestoreLabelForNonDedup = nullptr;
    QPushButton *mDeleteFileFromServerButton = nullptr;
    QPushButton *mShareFileBUtton = nullptr;
    QPushButton *mViewTrashButton = nullptr;
    QLabel *mImgView1 = nullptr;
    // "More ..." of the context menu: the 4th to 21th most recent versions.
    QComboBox *xtraRestoreOpt = nullptr;
};
