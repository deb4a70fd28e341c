#pragma once

#include "foundation/rules/AlertPanelRules.h"
#include "foundation/widgets/AlertPaneWindowControllerDelegateProtocol.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

#include <memory>

class OVAlertCenterWindow;
class QAbstractButton;
class QEventLoop;
class QLabel;
class QPushButton;

// The only alert panel: a title, a message, the application icon and up to
// three buttons. Modal displays block until a button is pressed and return
// its code (1 default, 0 alternate, -1 other); non-modal displays return -1
// at once and tell the delegate later. The reverse panel has two buttons coded
// 0 (first, default title) and 1 (second, alternate title).
//
// Only one panel is on screen: creating a panel puts the previous one away,
// and a modal display that was waiting then returns kNoAnswer. So does a
// modal display whose wait ends with no button pressed (the application
// ending all its loops).
//
// Displays may be requested from any thread; the window work runs on the main
// thread and a modal display blocks its caller until the panel is answered.
// Keep a non-modal panel alive until its delegate has been told.
class AlertPaneWindowController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kNoAnswer = AlertPanelRules::kNoAnswer;

    struct ReverseAlert {};

    // Null or empty titles mean no such button; without a default title the
    // default button keeps "OK".
    AlertPaneWindowController(const QString &defaultButton, const QString &alternateButton = QString(),
                              const QString &otherButton = QString(),
                              AlertPaneWindowControllerDelegateProtocol *delegate = nullptr);
    AlertPaneWindowController(ReverseAlert, const QString &defaultButton, const QString &alternateButton,
                              AlertPaneWindowControllerDelegateProtocol *delegate = nullptr);
    ~AlertPaneWindowController() override;

    static std::unique_ptr<AlertPaneWindowController>
    initWithDefaultButtonAlternateButtonOtherButtonWithDelegate(const QString &defaultButton,
                                                               const QString &alternateButton,
                                                               const QString &otherButton,
                                                               AlertPaneWindowControllerDelegateProtocol *delegate);
    static std::unique_ptr<AlertPaneWindowController>
    initReverseAlertWithDefaultButtonAlternateButtonWithDelegate(const QString &defaultButton,
                                                                const QString &alternateButton,
                                                                AlertPaneWindowControllerDelegateProtocol *delegate);

    qint64 displayMessageWithTitleIsModal(const QString &message, const QString &title, bool modal);
    // For a message with links: rich text (HTML), selectable, in Helvetica 13.
    qint64 showMessageWithTitleIsModal(const QString &richMessage, const QString &title, bool modal);
    // The reverse panel shows no title.
    qint64 displayReverseAlertMessageWithTitleIsModal(const QString &message, const QString &title, bool modal);

    bool isModal() const { return mIsModal; }
    // Origin that centres the panel over the main window's saved frame;
    // (0, 0) when no frame was saved.
    QPointF centerToMainScreen() const;
    void resizeWindowFromTextLength(qint64 extraLines);
    void resizeReverseAlertWindowFromTextLength(qint64 extraLines);
    void showModelWindow();
    void showReverseAlertModelWindow();

    // Actions of the buttons; an unknown sender keeps the stored code.
    void buttonClicked(QAbstractButton *sender);
    void reverseAlertButtonClicked(QAbstractButton *sender);

    OVAlertCenterWindow *window() const { return mWindow; }
    // The application ends: every modal display waiting for its answer
    // returns kNoAnswer and its panel goes.
    static void putAwayWaitingPanels();
    // Code of the last button pressed; 0 until one is.
    qint64 buttonClickedCode() const { return mButtonClicked; }

    // Outlets.
    QLabel *mMessageString = nullptr;
    QLabel *mTitleString = nullptr;
    QPushButton *mOkButton = nullptr;
    QPushButton *mCancelButton = nullptr;
    QPushButton *mOtherButton = nullptr;
    QWidget *mButtonView = nullptr;
    QLabel *mImageView = nullptr;
    OVAlertCenterWindow *reverseAlertWindow = nullptr;
    QLabel *rAImageView = nullptr;
    QLabel *rAMessageString = nullptr;
    QPushButton *rAOkButton = nullptr;
    QPushButton *rACancelButton = nullptr;

private:
    enum class MessageKind { Plain, Rich };

    void build();
    void buildStandardWindow();
    void buildReverseWindow();
    void putAwayPreviousPanel();
    void dismiss();
    void layOutButtons(const QString &defaultButton, const QString &alternateButton, const QString &otherButton);
    void layOutReverseButtons(const QString &defaultButton, const QString &alternateButton);
    void applyFrames();
    void applyReverseFrames();
    qint64 display(bool reverse, MessageKind kind, const QString &message, const QString &title, bool modal);
    void prepareMessage(QLabel *field, QLabel *icon, MessageKind kind, const QString &message);
    void runModalSession(OVAlertCenterWindow *window);
    void placeWindow(OVAlertCenterWindow *window) const;
    void tellDelegate(qint64 code);

    OVAlertCenterWindow *mWindow = nullptr;
    AlertPaneWindowControllerDelegateProtocol *mDelegateObj = nullptr;
    std::weak_ptr<void> mDelegateLifetime;
    qint64 mButtonClicked = 0;
    bool mIsModal = false;
    bool mDismissed = false;
    bool mAnswered = false;
    QEventLoop *mModalLoop = nullptr;
    AlertPanelFrames mFrames;
    AlertPanelFrames mReverseFrames;
};
