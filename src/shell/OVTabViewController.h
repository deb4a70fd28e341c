#pragma once

#include "shell/OVViewController.h"

#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "foundation/net/CGIQuotaControllerDelegate.h"
#include "logs/LogViewController.h"
#include "storage/operations/ZarnQuotaCalculationDelegate.h"
#include "storage/operations/ZarnQuotaControllerDelegateProtocol.h"
#include "shell/OVMainTableView.h"
#include "shell/OVTabView.h"

class OVLevelIndicator;
class OVMainWindow;

// The tab list on the left of the main window, the tab view beside it, and
// the controls of the tab area (header buttons, quota, sign-in container).
class OVTabViewController : public OVViewController,
                            public ZarnQuotaControllerDelegateProtocol,
                            public ZarnQuotaCalculationDelegate,
                            public CGIQuotaControllerDelegate {
    Q_OBJECT
public:
    explicit OVTabViewController(QObject *parent = nullptr);

    // The feature view controllers in tab order; the rows are the main tabs,
    // the last three (search, trash, local backup) are tab items without a row.
    virtual void setControllersForWindow(const QList<OVViewController *> &controllers, OVMainWindow *window);
    QList<OVViewController *> controllers() const;
    QStringList rowTitles() const;

    virtual void setLogoForMainScreen(bool mainScreen);
    virtual void holdAllDefaultFrames() {}
    // Sign-in steps.
    virtual void resetFramesBeforeUpdatingFrames() {}
    // The user kind is "SubAccount", "Unlimited", "MobileOnly" or empty.
    virtual void setButtonFrameAccordingToUserTypeForAccoutType(const QString &userKind, bool storageAccount)
    {
        Q_UNUSED(userKind);
        Q_UNUSED(storageAccount);
    }
    virtual void setMShouldShowLocalVisualHelp(bool show) { Q_UNUSED(show); }
    virtual void setMQuotaCallDate(const QDateTime &date) { Q_UNUSED(date); }
    virtual void enableScheduleEventButtons() {}
    virtual void setIsExitFromViewLog(bool value) { Q_UNUSED(value); }
    virtual void refreshTableViewPostLogin() {}
    virtual void setUpButtons() {}
    virtual void setShowFDAControls(bool show) { Q_UNUSED(show); }
    virtual void enableBackupUnderwayButton() {}
    // Shows the log viewer alone (view-logs mode).
    virtual void loadViewLog(bool fromSignIn);
    virtual void updateSelectedItemFont();
    virtual void setControlsStatus(bool enabled);
    bool controlsStatus() const { return mControlsEnabled; }
    virtual void displayGuide(bool show) { mGuideShown = show; }
    void setMIsTrashTreeViewRestoreProgress(bool value) { mIsTrashTreeViewRestoreProgressFlag = value; }
    bool mIsTrashTreeViewRestoreProgress() const { return mIsTrashTreeViewRestoreProgressFlag; }
    virtual void setTrashSearchInProgress(bool) {}
    virtual void setSearchInProgress(bool) {}
    virtual void setBackupMiniProgressHidden(bool) {}
    // The button telling that a backup is under way.
    virtual void setBackupIsUnderWayBtnEnabled(bool) {}
    void setMLocalizablePlaceHolder(const QString &value) { mLocalizablePlaceHolderValue = value; }
    QString mLocalizablePlaceHolder() const { return mLocalizablePlaceHolderValue; }
    // Selects a tab item by index (0 backup, 1 restore).
    virtual void selectTabItem(int index);
    int selectedTabItem() const;
    bool isViewLogMode() const { return mIsViewLog; }
    void setIsLoggedIn(bool value) { mIsLoggedIn = value; }
    bool isLoggedIn() const { return mIsLoggedIn; }
    LogViewController *logViewController() const { return mLogViewController; }

    // The controls other views reach.
    QWidget *mainBGView();
    QWidget *mLoginContainerView();
    QVBoxLayout *mLoginContainerBox();
    QWidget *mViewLogContainerView();
    QPushButton *mViewLogsButton();
    QPushButton *mLoginButton();
    QPushButton *mUpgradeButton();
    QPushButton *onlineHelp();
    QPushButton *mShowLoginPanelBtn();
    QProgressBar *QuotaCalculationIndicator();
    QLineEdit *mSearchField();
    QLabel *mQuotaLable();
    QWidget *mTriggerCalcQuotaView();
    OVMainTableView *mTableView();
    OVTabView *mTabView();

    // --- Quota display ---
    OVLevelIndicator *mQuotaProgressIndicator();
    // Label and tooltip; the level bar; the spinner while a request runs.
    void setQuotaText(const QString &text, const QString &tooltip);
    virtual void setQuotaPercentage(long percentage);
    void showQuotaSpinner(bool shown);
    void alignQuotaLabelRight();
    QString mTotalQuota() const { return mTotalQuotaBytes; }
    void setMTotalQuota(const QString &bytes) { mTotalQuotaBytes = bytes; }
    double mZarnUsedQuota() const { return mZarnUsedQuotaMB; }
    void setMZarnUsedQuota(double mb) { mZarnUsedQuotaMB = mb; }
    double mZarnTotalQuota() const { return mZarnTotalQuotaMB; }
    void setMZarnTotalQuota(double mb) { mZarnTotalQuotaMB = mb; }
    bool mIsLDBDownloadingFromServer() const { return mIsLDBDownloading; }
    void setMIsLDBDownloadingFromServer(bool value) { mIsLDBDownloading = value; }
    // A new live quota request.
    void reCalculateQuota();
    bool shouldShowScanningUI();
    void onDisconnectDisableNextSch() {}
    void ZarnQuotaCalculationDidFinishSuccessfullyWithOutput(ZarnQuotaController *controller,
                                                             const QVariantMap &output) override;
    void ZarnQuotaCalculationDidFailWithError(const QString &message, ZarnQuotaController *controller) override;
    void ZarnQuotaCalculationDidCancel(ZarnQuotaController *controller) override;
    void ZarnRestQuotaCalculationDidFinishSuccessfullyWithOutput(const QVariantMap &output) override;
    void ZarnRestQuotaCalculationDidFailWithError(const QString &error, ZarnQuotaCalculation *controller) override;
    void ZarnRestQuotaCalculationDidCancel(ZarnQuotaCalculation *controller) override;
    void CGIQuotaCalculationDidFinishSuccessfullyWithOutput(const QVariantMap &output) override;
    void CGIQuotaCalculationDidFailWithError(const QString &error, CGIQuotaController *controller) override;

    // Puts one view into the sign-in container, replacing what was there.
    void setLoginContainerContent(QWidget *content);
    QWidget *loginContainerContent() const { return mLoginContent; }

protected:
    QWidget *loadView() override;

private:
    void ensureView() { view(); }
    void showQuotaFigures(double usedBytes, double totalBytes);
    void showLevelAndAlert(double usedMB, double totalMB);
    void storeFigures(double usedMB, double totalMB);

    QList<QPointer<OVViewController>> mControllers;
    QPointer<OVMainWindow> mWindow;
    QPointer<LogViewController> mLogViewController;
    QPointer<QWidget> mLoginContent;
    QString mLocalizablePlaceHolderValue;

    QWidget *mMainBGView = nullptr;
    QWidget *mLoginContainer = nullptr;
    QVBoxLayout *mLoginBox = nullptr;
    QWidget *mViewLogContainer = nullptr;
    QLabel *mLogo = nullptr;
    QPushButton *mViewLogs = nullptr;
    QPushButton *mLogin = nullptr;
    QPushButton *mUpgrade = nullptr;
    QPushButton *mHelp = nullptr;
    QPushButton *mShowLoginPanel = nullptr;
    QProgressBar *mQuotaIndicator = nullptr;
    QLineEdit *mSearch = nullptr;
    QLabel *mQuotaLabel = nullptr;
    QWidget *mQuotaTrigger = nullptr;
    OVLevelIndicator *mQuotaLevel = nullptr;
    QString mTotalQuotaBytes;
    double mZarnUsedQuotaMB = 0;
    double mZarnTotalQuotaMB = 0;
    bool mIsLDBDownloading = false;
    OVMainTableView *mList = nullptr;
    OVTabView *mStack = nullptr;

    bool mControlsEnabled = true;
    bool mGuideShown = false;
    bool mIsLoggedIn = false;
    bool mIsTrashTreeViewRestoreProgressFlag = false;
    bool mIsViewLog = false;
};
