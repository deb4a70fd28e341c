/*
 * Shows the windows of the add-or-replace-computer steps around mFlow, which holds the state and
 * makes the decisions. Clicks, edits and selections go into the flow, and render() copies the
 * flow's state back into the widgets. The windows are built on the first reloadData(), reused
 * afterwards and deleted with the controller. Most actions go through queue(), so a step that
 * opens a modal window starts from the event loop and not from inside the click or close that
 * caused it. mSyncing marks the changes render() makes itself, so that they are not taken for the
 * user's.
 */
#include "account/AdoptAnotherComputerViewController.h"

#include "account/AdoptDeviceTableModel.h"
#include "foundation/config/HCLocalizedString.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One light look: the fixed colours of the older system versions.
const char *const kWindowStyle =
    "QDialog { background: white; }"
    "QLabel { color: #333333; }"
    "QLabel#header { font-size: 17px; font-weight: 600; color: #1a1a1a; }"
    "QPushButton { background: rgb(0, 113, 188); color: white; border-radius: 4px; padding: 6px 16px;"
    " font-family: 'HelveticaNeue'; font-size: 14px; }"
    "QPushButton:pressed { background: rgb(0, 92, 153); }"
    "QPushButton:disabled { background: rgb(160, 190, 215); }"
    "QPushButton#help { background: transparent; color: rgb(48, 131, 251); text-decoration: underline;"
    " padding: 0; }"
    "QHeaderView::section { background: rgb(231, 236, 240); border: none; padding: 4px; }";

// A window whose close button (and Escape) asks the flow first.
class AdoptDialog : public QDialog {
public:
    // Returning false keeps the window open; with no function set, the window may close.
    std::function<bool()> shouldClose;
    // Runs only after a close by the user has been accepted, not after closeInCode().
    std::function<void()> didClose;

protected:
    void closeEvent(QCloseEvent *event) override
    {
        // mClosingInCode is tested first, so a close made by code neither asks shouldClose nor
        // reports to didClose.
        if (mClosingInCode || !shouldClose || shouldClose()) {
            event->accept();
            if (!mClosingInCode && didClose)
                didClose();
        } else {
            event->ignore();
        }
    }
    // QDialog's own reject() hides the window without a close event, so Escape would get past
    // shouldClose. This does not loop, because closeEvent() above leaves out the QDialog version,
    // which calls reject().
    void reject() override { close(); }

public:
    // The flag stays set until done() has returned, so a close event raised in between cannot ask
    // the flow or count as a close by the user. It is cleared at the end because the same dialog
    // may be shown again.
    void closeInCode()
    {
        mClosingInCode = true;
        close();
        done(0);
        mClosingInCode = false;
    }

private:
    bool mClosingInCode = false;
};

// The label starts without a parent; the dialog takes it over when it is added to the layout.
QLabel *wrappingLabel(const char *name)
{
    auto *label = new QLabel;
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    return label;
}

// A null label is skipped. The tooltip is written every time, so an empty one clears the text left
// by an earlier state.
void show(QLabel *label, const AdoptWindowFlow::Label &text)
{
    if (!label)
        return;
    label->setText(text.text);
    label->setToolTip(text.toolTip);
}

} // namespace

AdoptAnotherComputerViewController::AdoptAnotherComputerViewController(QObject *parent)
    : QObject(parent), mFlow(nullptr, this)
{
}

AdoptAnotherComputerViewController::~AdoptAnotherComputerViewController()
{
    // The dialogs are created without a parent, so they must be deleted here; their child widgets
    // go with them. The table model is a child of this controller and is deleted later, after its
    // view.
    qDeleteAll(mWindows);
}

void AdoptAnotherComputerViewController::setMainController(AdoptWindowMainController *controller)
{
    mFlow.setMainController(controller);
}

void AdoptAnotherComputerViewController::setListOfDevices(const QVariantList &devices)
{
    mFlow.setListOfDevices(devices);
}

// With a runner set, runModal() and close() call it in place of showing or closing the dialogs.
// The runner is not deleted here.
void AdoptAnotherComputerViewController::setModalRunner(AdoptModalRunner *runner)
{
    mRunner = runner;
}

void AdoptAnotherComputerViewController::reloadData()
{
    // Builds the windows only once: a second makeWindows() would replace the entries in mWindows
    // and leak the first dialogs.
    if (mWindows.isEmpty())
        makeWindows();
    render();
}

// Only dialogs already in mWindows are styled, which is why makeWindows() calls this last.
void AdoptAnotherComputerViewController::setupWindowForDarkMode()
{
    for (QDialog *dialog : std::as_const(mWindows))
        dialog->setStyleSheet(QLatin1String(kWindowStyle));
}

// Builds the frame the windows share, from top to bottom: header row, then a progress bar for some
// windows, then whatever the caller adds. The two callbacks capture which by value, so each dialog
// reports to the flow as itself.
QDialog *AdoptAnotherComputerViewController::makeWindow(AdoptWindow which, const QString &header)
{
    auto *dialog = new AdoptDialog;
    dialog->setWindowTitle(HCLocalizedString(QStringLiteral("ApplicationFullName")));
    dialog->shouldClose = [this, which] { return mFlow.windowShouldClose(which); };
    dialog->didClose = [this, which] { onWindowCloseButton(which); };
    auto *layout = new QVBoxLayout(dialog);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel;
    icon->setObjectName(QStringLiteral("icon"));
    icon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    auto *title = new QLabel(header);
    title->setObjectName(QStringLiteral("header"));
    auto *help = new QPushButton(HCLocalizedString(QStringLiteral("Help")));
    help->setObjectName(QStringLiteral("help"));
    help->setFlat(true);
    connect(help, &QPushButton::clicked, this, &AdoptAnotherComputerViewController::helpButtonLinkAction);
    top->addWidget(icon);
    top->addWidget(title, 1);
    top->addWidget(help);
    layout->addLayout(top);
    // Windows outside this list have no entry in mProgress, and render() walks that map, so it
    // needs no check for a missing bar.
    if (which == AdoptWindow::Choice || which == AdoptWindow::DeviceList || which == AdoptWindow::Nickname
        || which == AdoptWindow::Confirmation) {
        auto *progress = new QProgressBar;
        // An empty range turns the bar into a busy indicator without a percentage. It stays hidden
        // until render() finds progress running for this window.
        progress->setRange(0, 0);
        progress->setMaximumHeight(6);
        progress->setTextVisible(false);
        progress->hide();
        mProgress.insert(which, progress);
        layout->addWidget(progress);
    }
    mWindows.insert(which, dialog);
    return dialog;
}

// Puts a button in the dialog's bottom row and creates that row on the first call. Since the row
// is appended to the layout at that moment, a window's content must be added before its first
// button. For the choice window, the text comes first, then Add New Device creates the row and
// Replace Existing joins it on the right.
QPushButton *AdoptAnotherComputerViewController::addButton(QDialog *dialog, const QString &title, const char *name,
                                                           void (AdoptAnotherComputerViewController::*action)())
{
    auto *button = new QPushButton(title);
    button->setObjectName(QLatin1String(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // this one without a click.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, action);
    auto *row = dialog->findChild<QHBoxLayout *>(QStringLiteral("buttons"));
    if (!row) {
        row = new QHBoxLayout;
        row->setObjectName(QStringLiteral("buttons"));
        row->addStretch(1);
        // The cast holds because makeWindow() gives each dialog a QVBoxLayout.
        static_cast<QVBoxLayout *>(dialog->layout())->addLayout(row);
    }
    row->addWidget(button);
    return button;
}

// Creates all seven windows up front, so render() can fill any widget without checking which
// window is showing.
void AdoptAnotherComputerViewController::makeWindows()
{
    auto L = [](const char *text) { return HCLocalizedString(QString::fromUtf8(text)); };

    QDialog *choice = makeWindow(AdoptWindow::Choice, L("Add this computer for backup"));
    auto *choiceText = wrappingLabel("choiceTextLbl");
    choiceText->setText(L("This computer is not yet part of your account. Add it as a new device, or let it replace "
                          "a computer of the account and take over its backups."));
    choice->layout()->addWidget(choiceText);
    mProceedForNewBucketConfirmation = addButton(choice, L("Add New Device"), "proceedForNewBucketConfirmation",
                                                 &AdoptAnotherComputerViewController::initialWindowcreateNewBucketAction);
    mAdoptLinkButton = addButton(choice, L("Replace Existing"), "adoptLinkButton",
                                 &AdoptAnotherComputerViewController::showAdoptLinkWindow);

    QDialog *list = makeWindow(AdoptWindow::DeviceList, L("Select the computer to replace"));
    mModel = new AdoptDeviceTableModel(this);
    mTableView = new QTableView;
    mTableView->setObjectName(QStringLiteral("tableView"));
    mTableView->setModel(mModel);
    mTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    mTableView->setSelectionMode(QAbstractItemView::SingleSelection);
    mTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mTableView->verticalHeader()->hide();
    mTableView->horizontalHeader()->setStretchLastSection(true);
    mTableView->horizontalHeader()->setSortIndicatorShown(true);
    mTableView->horizontalHeader()->setSectionsClickable(true);
    mTableView->setMinimumSize(640, 180);
    // The view's own sorting is not turned on here. A header click only moves the indicator, and
    // this signal passes the new order to the flow, which supplies the rows again in render().
    connect(mTableView->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            &AdoptAnotherComputerViewController::onSortChanged);
    // Has to follow setModel(), which gives the view a new selection model. The mSyncing test
    // keeps selection changes made by render() from going back to the flow. With no current row,
    // current.row() is -1.
    connect(mTableView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (!mSyncing)
                    mFlow.selectRow(current.row());
            });
    list->layout()->addWidget(mTableView);
    mCreateNewBucketBtn = addButton(list, L("Add New Device"), "createNewBucketBtn",
                                    &AdoptAnotherComputerViewController::createNewBucketAction);
    mCreateLinkBtn = addButton(list, L("Continue"), "createLinkBtn", &AdoptAnotherComputerViewController::createLinkAction);

    QDialog *confirmation = makeWindow(AdoptWindow::Confirmation, L("Transfer settings"));
    mProceedWindowTextLbl = wrappingLabel("proceedWindowTextLbl");
    confirmation->layout()->addWidget(mProceedWindowTextLbl);
    mSkipButton = addButton(confirmation, L("Skip"), "skipButton", &AdoptAnotherComputerViewController::skipBtnPressed);
    mContinueButton = addButton(confirmation, L("Continue"), "continueButton",
                                &AdoptAnotherComputerViewController::continueBtnPressed);

    QDialog *nickname = makeWindow(AdoptWindow::Nickname, L("Name this computer"));
    mNewBucketDetailStatusLbl = wrappingLabel("newBucketDetailStatusLbl");
    mNickNameField = new QLineEdit;
    mNickNameField->setObjectName(QStringLiteral("nickNameField"));
    // textEdited fires for typing but not for setText(), so the text render() writes does not come
    // back here.
    connect(mNickNameField, &QLineEdit::textEdited, this, [this](const QString &text) {
        mFlow.controlTextDidChange(text);
        render();
    });
    nickname->layout()->addWidget(mNewBucketDetailStatusLbl);
    nickname->layout()->addWidget(mNickNameField);
    mProceedForBucketCreation = addButton(nickname, L("Proceed"), "proceedForBucketCreation",
                                          &AdoptAnotherComputerViewController::proceedForCreateBucket);

    QDialog *created = makeWindow(AdoptWindow::CreateSuccess, L("Device added"));
    mCreateBucketSuccessTextLbl = wrappingLabel("createBucketSuccessTextLbl");
    created->layout()->addWidget(mCreateBucketSuccessTextLbl);
    mFinishBtnInSuccessWindow = addButton(created, L("Finish"), "finishBtnInSuccessWindow",
                                          &AdoptAnotherComputerViewController::hideCreateBucketSuccessWindow);

    QDialog *adopted = makeWindow(AdoptWindow::AdoptSuccess, L("Computer replaced"));
    mStatusDetailLbl = wrappingLabel("statusDetailLbl");
    mUsernameTextLbl = wrappingLabel("usernameTextLbl");
    mNoteLbl = wrappingLabel("noteLbl");
    mNoteLbl->setText(L("Note:"));
    mNoteDetailText = wrappingLabel("noteDetailText");
    for (QLabel *label : {mStatusDetailLbl.data(), mUsernameTextLbl.data(), mNoteLbl.data(), mNoteDetailText.data()})
        adopted->layout()->addWidget(label);
    // Both success windows use the same slot for their Finish button.
    mOkButton = addButton(adopted, L("Finish"), "okButton",
                          &AdoptAnotherComputerViewController::hideCreateBucketSuccessWindow);

    QDialog *failure = makeWindow(AdoptWindow::Failure, L("Could not complete"));
    mAdoptFailureStatusLabel = wrappingLabel("adoptFailureStatusLabel");
    failure->layout()->addWidget(mAdoptFailureStatusLabel);
    mAdoptFailureFinishBtn = addButton(failure, L("OK"), "adoptFailureFinishBtn",
                                       &AdoptAnotherComputerViewController::closeAdoptFailureWindow);

    for (QDialog *dialog : std::as_const(mWindows))
        dialog->setMinimumWidth(460);
    setupWindowForDarkMode();
}

void AdoptAnotherComputerViewController::render()
{
    // Before makeWindows() has run, the widget pointers used below are not set.
    if (mWindows.isEmpty())
        return;
    // Replacing the devices and selecting a row can change the current row; without the flag,
    // those signals would overwrite the flow's selection halfway through the refresh.
    mSyncing = true;
    mAdoptLinkButton->setEnabled(mFlow.replaceExistingEnabled());
    mModel->setDevices(mFlow.listOfDevices());
    mTableView->resizeColumnsToContents();
    if (mFlow.selectedRow() >= 0)
        mTableView->selectRow(mFlow.selectedRow());
    else
        mTableView->clearSelection();
    // setText() moves the cursor to the end, so writing back the same text would disturb someone
    // typing in the middle of the name.
    if (mNickNameField->text() != mFlow.nickNameField())
        mNickNameField->setText(mFlow.nickNameField());
    show(mProceedWindowTextLbl, mFlow.confirmationText());
    show(mNewBucketDetailStatusLbl, mFlow.nameTakenText());
    show(mCreateBucketSuccessTextLbl, mFlow.createSuccessText());
    show(mStatusDetailLbl, mFlow.adoptStatusText());
    show(mUsernameTextLbl, mFlow.adoptUserNameText());
    show(mNoteDetailText, mFlow.adoptNoteText());
    show(mAdoptFailureStatusLabel, mFlow.failureText());
    for (auto it = mProgress.cbegin(); it != mProgress.cend(); ++it)
        it.value()->setVisible(mFlow.isProgressRunning(it.key()));
    mSyncing = false;
}

// Renders first, so the window opens with the flow's present state. Without a runner, exec()
// blocks until the dialog closes, while its nested event loop goes on delivering queued work.
void AdoptAnotherComputerViewController::runModal(AdoptWindow which)
{
    render();
    if (mRunner) {
        mRunner->runModal(which);
        return;
    }
    if (QDialog *dialog = window(which)) {
        dialog->raise();
        dialog->exec();
    }
}

void AdoptAnotherComputerViewController::close(AdoptWindow which)
{
    if (mRunner)
        mRunner->close(which);
    else if (auto *dialog = static_cast<AdoptDialog *>(window(which)); dialog && dialog->isVisible())
        dialog->closeInCode();
    afterFlow();
}

// The zero timer lets the current call return before finished() is emitted. The state is tested
// again when it fires, because the flow may have moved on by then.
void AdoptAnotherComputerViewController::afterFlow()
{
    if (mFlow.isFinished())
        QTimer::singleShot(0, this, [this] {
            if (mFlow.isFinished())
                emit finished();
        });
}

// Runs inside the dialog's close event. The flow is told of the close first; any follow-up is
// queued, since a modal window opened from here would run its loop within that event.
void AdoptAnotherComputerViewController::onWindowCloseButton(AdoptWindow which)
{
    mFlow.windowWillClose(which);
    if (mFlow.needsCloseAction(which))
        queue([this, which] { mFlow.performWindowCloseAction(which); });
    afterFlow();
}

void AdoptAnotherComputerViewController::onSortChanged(int column, Qt::SortOrder order)
{
    // A header change during render() is not a request to sort.
    if (mSyncing)
        return;
    mFlow.sortBy(AdoptDeviceTableModel::columnIdentifiers().value(column), order == Qt::AscendingOrder);
    render();
}

// Runs work from the event loop, once the calling handler has returned, and then refreshes the
// widgets. If work shows a modal dialog, render() waits until that dialog has closed. With this as
// the context object, the call is dropped if the controller is destroyed first.
void AdoptAnotherComputerViewController::queue(std::function<void()> work)
{
    QMetaObject::invokeMethod(this, [this, work = std::move(work)] {
        work();
        render();
    }, Qt::QueuedConnection);
}

void AdoptAnotherComputerViewController::openChoiceWindow()
{
    // Must come first: until the windows are built, there is no dialog to show.
    reloadData();
    mFlow.openChoiceWindow();
}

void AdoptAnotherComputerViewController::updateSuccessWindow(const QString &nickname)
{
    mFlow.updateSuccessWindow(nickname);
}

void AdoptAnotherComputerViewController::updateSuccessAdoptionWindow()
{
    mFlow.updateSuccessAdoptionWindow();
}

void AdoptAnotherComputerViewController::adoptFailureWindowWithErrorMessage(const QString &text)
{
    mFlow.adoptFailureWindowWithErrorMessage(text);
}

void AdoptAnotherComputerViewController::linkCreateFailureWindowWithErrorMessage(const QString &text)
{
    mFlow.linkCreateFailureWindowWithErrorMessage(text);
}

void AdoptAnotherComputerViewController::initialWindowcreateNewBucketAction()
{
    queue([this] { mFlow.initialWindowcreateNewBucketAction(); });
}

void AdoptAnotherComputerViewController::createNewBucketAction()
{
    queue([this] { mFlow.createNewBucketAction(); });
}

void AdoptAnotherComputerViewController::showAdoptLinkWindow()
{
    queue([this] { mFlow.showAdoptLinkWindow(); });
}

void AdoptAnotherComputerViewController::createLinkAction()
{
    queue([this] { mFlow.showCreateLinkAlertPanel(); });
}

void AdoptAnotherComputerViewController::proceedForCreateBucket()
{
    // The name is taken at the click and not in the queued work, so a render() in between finds
    // the same text in the flow and leaves the field as it is.
    if (mNickNameField)
        mFlow.setNickNameField(mNickNameField->text());
    queue([this] { mFlow.proceedForCreateBucket(); });
}

// Unlike the queued actions, this and continueBtnPressed() call the flow within the click, so its
// state has changed before the handler returns.
void AdoptAnotherComputerViewController::skipBtnPressed()
{
    mFlow.skipBtnPressed();
    render();
}

void AdoptAnotherComputerViewController::continueBtnPressed()
{
    mFlow.continueBtnPressed();
    render();
}

void AdoptAnotherComputerViewController::hideCreateBucketSuccessWindow()
{
    mFlow.hideCreateBucketSuccessWindow();
}

void AdoptAnotherComputerViewController::closeAdoptFailureWindow()
{
    mFlow.closeAdoptFailureWindow();
}

// An opener, when set, receives the page in place of the desktop's default browser.
void AdoptAnotherComputerViewController::helpButtonLinkAction()
{
    const QUrl page = webSitePage(QStringLiteral("/help/Mac/add_new_device"));
    if (mPageOpener)
        mPageOpener(page);
    else
        QDesktopServices::openUrl(page);
}
