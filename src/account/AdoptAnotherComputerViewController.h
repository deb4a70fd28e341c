#pragma once

#include "account/AdoptModalRunner.h"
#include "account/AdoptWindowFlow.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

class AdoptDeviceTableModel;
class AdoptWindowMainController;
class QDialog;
class QProgressBar;

// The adopt window: seven modal windows through which the user of a computer
// without a device adds it as a new device or lets it replace another
// computer. What they show and where they lead is the flow's; this class
// makes the windows, keeps them in step with the flow and runs their modal
// sessions (through a runner that tests replace).
class AdoptAnotherComputerViewController : public QObject, private AdoptModalRunner {
    Q_OBJECT
public:
    using PageOpener = std::function<void(const QUrl &page)>;

    explicit AdoptAnotherComputerViewController(QObject *parent = nullptr);
    ~AdoptAnotherComputerViewController() override;

    void setMainController(AdoptWindowMainController *controller);
    void setListOfDevices(const QVariantList &devices);
    void setIsLoginTime(bool value) { mFlow.setIsLoginTime(value); }
    bool isLoginTime() const { return mFlow.isLoginTime(); }
    // Makes the windows the first time, then reloads the device table.
    void reloadData();
    void setupWindowForDarkMode();
    // null: the windows' own modal sessions.
    void setModalRunner(AdoptModalRunner *runner);
    void setPageOpener(PageOpener opener) { mPageOpener = std::move(opener); }
    AdoptWindowFlow &flow() { return mFlow; }

    // Runs the choice window; returns when its session ends.
    void openChoiceWindow();

    // Results of the operations the windows start.
    void updateSuccessWindow(const QString &nickname);
    void updateSuccessAdoptionWindow();
    void adoptFailureWindowWithErrorMessage(const QString &text);
    void linkCreateFailureWindowWithErrorMessage(const QString &text);

    // Button actions; the first five queue their work so the button returns first.
    void initialWindowcreateNewBucketAction();
    void createNewBucketAction();
    void showAdoptLinkWindow();
    void createLinkAction();
    void proceedForCreateBucket();
    void skipBtnPressed();
    void continueBtnPressed();
    void hideCreateBucketSuccessWindow();
    void closeAdoptFailureWindow();
    void helpButtonLinkAction();

    QDialog *window(AdoptWindow which) const { return mWindows.value(which); }
    QDialog *adoptCreateChoiceWindow() const { return window(AdoptWindow::Choice); }
    QPushButton *adoptLinkButton() const { return mAdoptLinkButton; }
    QPushButton *proceedForNewBucketConfirmation() const { return mProceedForNewBucketConfirmation; }
    QPushButton *createNewBucketBtn() const { return mCreateNewBucketBtn; }
    QPushButton *createLinkBtn() const { return mCreateLinkBtn; }
    QPushButton *skipButton() const { return mSkipButton; }
    QPushButton *continueButton() const { return mContinueButton; }
    QPushButton *proceedForBucketCreation() const { return mProceedForBucketCreation; }
    QPushButton *finishBtnInSuccessWindow() const { return mFinishBtnInSuccessWindow; }
    QPushButton *okButton() const { return mOkButton; }
    QPushButton *adoptFailureFinishBtn() const { return mAdoptFailureFinishBtn; }
    QTableView *tableView() const { return mTableView; }
    QLineEdit *nickNameField() const { return mNickNameField; }
    QLabel *proceedWindowTextLbl() const { return mProceedWindowTextLbl; }
    QLabel *newBucketDetailStatusLbl() const { return mNewBucketDetailStatusLbl; }
    QLabel *createBucketSuccessTextLbl() const { return mCreateBucketSuccessTextLbl; }
    QLabel *statusDetailLbl() const { return mStatusDetailLbl; }
    QLabel *usernameTextLbl() const { return mUsernameTextLbl; }
    QLabel *noteLbl() const { return mNoteLbl; }
    QLabel *noteDetailText() const { return mNoteDetailText; }
    QLabel *adoptFailureStatusLabel() const { return mAdoptFailureStatusLabel; }

    // The flow's state shown in the windows (texts, enabled buttons, list).
    void render();

signals:
    // No window of the controller is open any more.
    void finished();

private:
    void runModal(AdoptWindow which) override;
    void close(AdoptWindow which) override;

    void makeWindows();
    QDialog *makeWindow(AdoptWindow which, const QString &header);
    QPushButton *addButton(QDialog *dialog, const QString &title, const char *name, void (AdoptAnotherComputerViewController::*action)());
    void queue(std::function<void()> work);
    void afterFlow();
    void onSortChanged(int column, Qt::SortOrder order);
    void onWindowCloseButton(AdoptWindow which);

    AdoptWindowFlow mFlow;
    AdoptModalRunner *mRunner = nullptr;
    AdoptDeviceTableModel *mModel = nullptr;
    PageOpener mPageOpener;
    QMap<AdoptWindow, QDialog *> mWindows;
    QPointer<QPushButton> mAdoptLinkButton;
    QPointer<QPushButton> mProceedForNewBucketConfirmation;
    QPointer<QPushButton> mCreateNewBucketBtn;
    QPointer<QPushButton> mCreateLinkBtn;
    QPointer<QPushButton> mSkipButton;
    QPointer<QPushButton> mContinueButton;
    QPointer<QPushButton> mProceedForBucketCreation;
    QPointer<QPushButton> mFinishBtnInSuccessWindow;
    QPointer<QPushButton> mOkButton;
    QPointer<QPushButton> mAdoptFailureFinishBtn;
    QPointer<QTableView> mTableView;
    QPointer<QLineEdit> mNickNameField;
    QPointer<QLabel> mProceedWindowTextLbl;
    QPointer<QLabel> mNewBucketDetailStatusLbl;
    QPointer<QLabel> mCreateBucketSuccessTextLbl;
    QPointer<QLabel> mStatusDetailLbl;
    QPointer<QLabel> mUsernameTextLbl;
    QPointer<QLabel> mNoteLbl;
    QPointer<QLabel> mNoteDetailText;
    QPointer<QLabel> mAdoptFailureStatusLabel;
    QMap<AdoptWindow, QProgressBar *> mProgress;
    bool mSyncing = false;
};
