#pragma once

#include "account/AdoptModalRunner.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class AdoptWindowMainController;

// What the adopt window shows and where it leads, without a display: the
// window choice, the texts, the device list and the back navigation. Every
// button action does nothing while a create or adopt runs.
class AdoptWindowFlow {
public:
    struct Label {
        QString text;
        QString toolTip;
    };
    // Names at least this long are shortened in the texts.
    static constexpr int kConfirmationNameLimit = 25;
    static constexpr int kNameTakenLimit = 16;
    static constexpr int kAdoptFailureNameLimit = 41;

    AdoptWindowFlow(AdoptWindowMainController *mainController, AdoptModalRunner *runner);

    void setMainController(AdoptWindowMainController *controller) { mMain = controller; }
    void setRunner(AdoptModalRunner *runner) { mRunner = runner; }
    void setListOfDevices(const QVariantList &devices);
    QVariantList listOfDevices() const { return mDevices; }
    void setIsLoginTime(bool value) { mIsLoginTime = value; }
    bool isLoginTime() const { return mIsLoginTime; }
    qint64 currentWindow() const { return mCurrentWindow; }
    QString nickNameValue() const { return mNickNameValue; }
    QString nickNameField() const { return mNickNameField; }
    void setNickNameField(const QString &text) { mNickNameField = text; }
    int selectedRow() const { return mSelectedRow; }
    void selectRow(int row);

    bool isOpen(AdoptWindow window) const { return mOpen.contains(window); }
    // No window of the controller is open: the flow has ended.
    bool isFinished() const { return mOpen.isEmpty(); }
    bool replaceExistingEnabled() const { return mReplaceEnabled; }
    bool isProgressRunning(AdoptWindow window) const { return mProgress.contains(window); }
    Label confirmationText() const { return mConfirmation; }
    Label nameTakenText() const { return mNameTaken; }
    Label createSuccessText() const { return mCreateSuccess; }
    Label adoptStatusText() const { return mAdoptStatus; }
    Label adoptUserNameText() const { return mAdoptUserName; }
    Label adoptNoteText() const { return mAdoptNote; }
    Label failureText() const { return mFailure; }

    static QString truncateString(const QString &name);
    static QString getCurrentNickName();
    static QString getValidNickname(const QString &text);
    // The nickname field after a change: only what a folder name may hold,
    // and the current nickname when nothing is left.
    static QString filteredNickname(const QString &text);
    // The record key a sort column names.
    static QString recordKeyForColumn(const QString &column);

    // --- Opening ---
    void openChoiceWindow();

    // --- Buttons (the queued halves of the window's actions) ---
    void initialWindowcreateNewBucketAction();
    void createNewBucketAction();
    void showAdoptLinkWindow();
    void showCreateLinkAlertPanel();
    void skipBtnPressed();
    void continueBtnPressed();
    void proceedForCreateBucket();
    void hideCreateBucketSuccessWindow();
    void closeAdoptFailureWindow();
    void controlTextDidChange(const QString &text);
    void sortBy(const QString &column, bool ascending);

    // --- Close buttons ---
    // Whether the window may close; the follow-up action is performWindowCloseAction.
    bool windowShouldClose(AdoptWindow window) const;
    bool needsCloseAction(AdoptWindow window) const;
    void performWindowCloseAction(AdoptWindow window);
    // A window closed by its close button.
    void windowWillClose(AdoptWindow window) { mOpen.remove(window); }

    // --- Results ---
    void updateSuccessWindow(const QString &nickname);
    void updateSuccessAdoptionWindow();
    void adoptFailureWindowWithErrorMessage(const QString &text);
    void linkCreateFailureWindowWithErrorMessage(const QString &text);

private:
    bool busy() const;
    void run(AdoptWindow window);
    void close(AdoptWindow window);
    void closeAll();
    void proceedForCreateBucketWithWindow(AdoptWindow window);
    void adoptLinkCreate();
    void handleFailureCase();
    QVariantMap selectedDevice() const;
    static Label shortened(const QString &format, const QString &name, int limit, const QStringList &after = {});

    AdoptWindowMainController *mMain;
    AdoptModalRunner *mRunner;
    QVariantList mDevices;
    bool mIsLoginTime = false;
    qint64 mCurrentWindow = 0;
    QString mNickNameValue;
    QString mNickNameField;
    int mSelectedRow = -1;
    QSet<AdoptWindow> mOpen;
    QSet<AdoptWindow> mProgress;
    bool mReplaceEnabled = false;
    Label mConfirmation;
    Label mNameTaken;
    Label mCreateSuccess;
    Label mAdoptStatus;
    Label mAdoptUserName;
    Label mAdoptNote;
    Label mFailure;
};
