/*
 * Builds and runs the main window's content: a header row above a list of tabs and a stack of
 * pages. loadView makes the widgets with empty pages, then setControllersForWindow picks the
 * layout, fills the list and takes the controllers. A view not built yet waits until its page is
 * first shown, when eventFilter has pageView fetch it from its controller. A page's index in the
 * stack, its controller's index and the tab's item number must stay the same, as they are used for
 * one another.
 */
#include "shell/OVTabViewController.h"

#include "ui/OVNamedColors.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "logs/LogViewController.h"
#include "platform/DistributedNotificationCenter.h"
#include "ui/EventCatcherView.h"
#include "ui/OVGroundView.h"
#include "ui/OVLevelIndicator.h"
#include "shell/OVMainController.h"
#include "shell/OVMainWindow.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QScopedValueRollback>
#include <QSettings>
#include <QStyle>

#include <algorithm>

namespace {

// A plain link of the header row is as wide as its title: a push button's
// usual least width would take the room the quota's text needs when the
// desktop's font is larger.
class TitleWideButton : public QPushButton {
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override
    {
        QSize hint = QPushButton::sizeHint();
        // The title can only narrow the style's hint, never widen it: a hint of 80 with a title of
        // 36 and a margin of 6 gives min(80, 36 + 0 + 12) = 48.
        hint.setWidth(std::min(hint.width(), titleWidth()));
        return hint;
    }
    // The least width equals the wished one, so a crowded header cannot squeeze the button until
    // its title is cut.
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int titleWidth() const
    {
        const int margin = style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this);
        const int picture = icon().isNull() ? 0 : iconSize().width() + 4;
        return fontMetrics().horizontalAdvance(text()) + picture + 2 * margin;
    }
};

// The button class is named by the caller and defaults to a plain QPushButton. The button is made
// without a parent and gets one from the layout it is added to.
template <typename Button = QPushButton>
QPushButton *headerButton(const QString &title, const QString &name)
{
    auto *button = new Button(title);
    button->setObjectName(name);
    button->setFlat(true);
    return button;
}

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

// The tab view holds at least the eight items of the larger layout.
constexpr int kTabItems = 8;

// A tab's page until the tab is first shown: building every tab's views up
// front would hold back the window. Its filter puts the tab's view in it.
QWidget *newTabPlaceholder(QObject *filter)
{
    auto *page = new QWidget;
    // This mark is how installItems and pageView tell a placeholder from a controller's own view
    // placed straight in the stack.
    page->setProperty("tabPlaceholder", true);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    page->installEventFilter(filter);
    return page;
}

// The view a placeholder holds, if any.
QWidget *placeholderContent(QWidget *page)
{
    // A placeholder's layout gets one widget at most, so the first item is the view; an empty
    // layout gives null.
    QLayoutItem *item = page->layout() ? page->layout()->itemAt(0) : nullptr;
    return item ? item->widget() : nullptr;
}

// Item 7 is no page of its own (the backup container shows the local backup
// view in that layout).
bool hasOwnPage(int index)
{
    return index >= 0 && index != TabLayout::localBackupItem(TabLayout::Kind::CloudDrive) && index < kTabItems;
}

} // namespace

OVTabViewController::OVTabViewController(QObject *parent)
    : OVViewController(QStringLiteral("TabView"), parent)
    , mOpener([](const QUrl &page) { return QDesktopServices::openUrl(page); })
{
    // One legacy recalculation per day of the process's run.
    mDailyQuotaTimer.setInterval(std::chrono::hours(24));
    // The first timeout comes a full day after construction, not at the start.
    connect(&mDailyQuotaTimer, &QTimer::timeout, this, &OVTabViewController::allowUserToCheckQuotaOnceInADay);
    mDailyQuotaTimer.start();
}

void OVTabViewController::setMainController(OVMainController *controller)
{
    mMainController = controller;
    setSession(controller);
}

OVMainController *OVTabViewController::mainController() const
{
    return mMainController.data();
}

QWidget *OVTabViewController::loadView()
{
    // Set while the widgets are being made and put back to its former value however this function
    // is left.
    QScopedValueRollback<bool> loading(mLoadingView, true);
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("TabView"));
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("header"));
    // Without this a plain child widget would not paint its own Window colour, and the white below
    // would not show.
    header->setAutoFillBackground(true);
    mHeader = header;
    // The palette passes down to the widgets in the header, so its flat buttons take this blue
    // without being coloured one by one.
    QPalette headerColours = header->palette();
    headerColours.setColor(QPalette::Window, Qt::white);
    headerColours.setColor(QPalette::WindowText, QColor(0, 113, 188));
    headerColours.setColor(QPalette::ButtonText, QColor(0, 113, 188));
    header->setPalette(headerColours);
    auto *headerRow = new QHBoxLayout(header);
    mLogo = headerButton(HCLocalizedString(QStringLiteral("ApplicationFullName")), QStringLiteral("mLogonButton"));
    QFont logoFont = mLogo->font();
    logoFont.setPointSizeF(logoFont.pointSizeF() * 1.5);
    logoFont.setBold(true);
    mLogo->setFont(logoFont);
    headerRow->addWidget(mLogo);
    mVisualHelp = headerButton(tr("Visual Help?"), QStringLiteral("visualHelpButton"));
    mVisualHelp->setCheckable(true);
    mVisualHelp->hide();
    headerRow->addWidget(mVisualHelp);
    headerRow->addStretch();
    mSearch = new QLineEdit;
    mSearch->setObjectName(QStringLiteral("mSearchField"));
    mSearch->setPlaceholderText(tr("Search your account"));
    // Its hint changes with the tab; its name does not.
    mSearch->setAccessibleName(tr("Search"));
    mSearch->setMinimumWidth(140);
    mSearch->setMaximumWidth(220);
    headerRow->addWidget(mSearch);
    // The quota controls sit before the upgrade button, or the view-logs
    // button while the upgrade button is hidden.
    auto *trigger = new EventCatcherView;
    trigger->setDelegate(this);
    mQuotaTrigger = trigger;
    mQuotaTrigger->setObjectName(QStringLiteral("mTriggerCalcQuotaView"));
    auto *quota = new QHBoxLayout(mQuotaTrigger);
    quota->setContentsMargins(0, 0, 0, 0);
    mQuotaLabel = new QLabel;
    mQuotaLabel->setObjectName(QStringLiteral("mQuotaLable"));
    // Presses, also on the link of a failed request, belong to the area.
    mQuotaLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    // Its text is read whole: the header gives room elsewhere first (the
    // stretch, then the links down to their titles' width).
    mQuotaLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    mQuotaIndicator = new QProgressBar;
    mQuotaIndicator->setObjectName(QStringLiteral("QuotaCalculationIndicator"));
    // An empty range turns the bar into a busy indicator that shows no percentage.
    mQuotaIndicator->setRange(0, 0);
    mQuotaIndicator->setMaximumWidth(40);
    mQuotaLevel = new OVLevelIndicator;
    mQuotaLevel->setObjectName(QStringLiteral("mQuotaProgressIndicator"));
    mQuotaLevel->setFixedWidth(90);
    quota->addWidget(mQuotaLabel);
    quota->addWidget(mQuotaLevel);
    quota->addWidget(mQuotaIndicator);
    headerRow->addWidget(mQuotaTrigger);
    mViewLogs = headerButton(tr("View Logs"), QStringLiteral("mViewLogsButton"));
    mUpgrade = headerButton(tr("Upgrade"), QStringLiteral("mUpgradeButton"));
    mHelp = headerButton<TitleWideButton>(tr("Help"), QStringLiteral("onlineHelp"));
    mLogin = headerButton<TitleWideButton>(tr("Account"), QStringLiteral("mLoginButton"));
    mShowLoginPanel = headerButton<TitleWideButton>(QStringLiteral("\u25BE"), QStringLiteral("mShowLoginPanelBtn"));
    // The title is only an arrow character, which would tell a screen reader nothing.
    mShowLoginPanel->setAccessibleName(tr("Account menu"));
    for (QPushButton *button : {mUpgrade, mViewLogs, mHelp, mLogin, mShowLoginPanel})
        headerRow->addWidget(button);
    column->addWidget(header);

    mLoginOffer = new QWidget;
    mLoginOffer->setObjectName(QStringLiteral("mLoginTopContainerView"));
    auto *offer = new QHBoxLayout(mLoginOffer);
    mLoginOfferButton = headerButton(tr("Login to your account"), QStringLiteral("mLoginToYourAccountBtn"));
    offer->addStretch();
    offer->addWidget(mLoginOfferButton);
    mLoginOffer->hide();
    // Hidden on its own as well as with its row. Showing a parent does not bring back a child that
    // was hidden explicitly, so the offer appears only when both are shown.
    mLoginOfferButton->hide();
    column->addWidget(mLoginOffer);
    connect(mLoginOfferButton, &QPushButton::clicked, this, &OVTabViewController::loginToYourAccount);

    mSaveChangesBox = new QLabel(tr("Your changes have been saved."));
    mSaveChangesBox->setObjectName(QStringLiteral("mSaveChangesNotifyBox"));
    mSaveChangesBox->hide();
    column->addWidget(mSaveChangesBox);

    mMainBGView = new OVGroundView;
    mMainBGView->setObjectName(QStringLiteral("mainBGView"));
    auto *body = new QHBoxLayout(mMainBGView);
    body->setContentsMargins(0, 0, 0, 0);
    auto *side = new QVBoxLayout;
    mList = new OVMainTableView;
    mList->setObjectName(QStringLiteral("mTableView"));
    mList->setFixedWidth(190);
    // The list takes all the spare height, which keeps the schedule lines, the timer and the
    // progress boxes at the foot of the side column.
    side->addWidget(mList, 1);
    mSchedulerHeading = new QLabel;
    mSchedulerHeading->setObjectName(QStringLiteral("mSchedulerMiniHeadingText"));
    mSchedulerLine = new QLabel;
    mSchedulerLine->setObjectName(QStringLiteral("mSchedulerMiniText"));
    mSchedulerButton = headerButton(QString(), QStringLiteral("mSchedulerScreenShowButton"));
    mSchedulerButton->setAccessibleName(tr("Show the schedule"));
    for (QLabel *line : {mSchedulerHeading, mSchedulerLine}) {
        // Disabled only for the look: the text is drawn in the palette's dimmed colours.
        line->setEnabled(false);
        side->addWidget(line);
    }
    side->addWidget(mSchedulerButton);
    mBackupTimer = new QLabel;
    mBackupTimer->setObjectName(QStringLiteral("mBackupTimerDisplay"));
    mBackupTimer->hide();
    side->addWidget(mBackupTimer);
    // Both boxes are built alike and differ in names, title, members and the slot they open. The
    // backup box comes first, so it stands above the restore box when both show.
    for (const bool isBackup : {true, false}) {
        auto *box = new QWidget;
        box->setObjectName(isBackup ? QStringLiteral("mBackupMiniProgressBox")
                                    : QStringLiteral("mRestoreMiniProgressBox"));
        auto *line = new QHBoxLayout(box);
        auto *open = headerButton(isBackup ? tr("Backup") : tr("Restore"),
                                  isBackup ? QStringLiteral("showBackupProgress") : QStringLiteral("showRestoreProgress"));
        auto *percentage = new QLabel(QStringLiteral("0 %"));
        line->addWidget(open);
        line->addWidget(percentage);
        box->hide();
        side->addWidget(box);
        if (isBackup) {
            mBackupMiniBox = box;
            mBackupMiniText = percentage;
            connect(open, &QPushButton::clicked, this, &OVTabViewController::showBackupProgress);
        } else {
            mRestoreMiniBox = box;
            mRestoreMiniText = percentage;
            connect(open, &QPushButton::clicked, this, &OVTabViewController::showRestoreProgress);
        }
    }
    body->addLayout(side);
    auto *area = new QVBoxLayout;
    mStack = new OVTabView;
    mStack->setObjectName(QStringLiteral("mTabView"));
    mStack->setControllerDelegate(this);
    // All the pages exist from the start, so a tab's item number is its index in the stack at once
    // and installItems can replace a page in place.
    for (int item = 0; item < kTabItems; ++item)
        mStack->addWidget(newTabPlaceholder(this));
    area->addWidget(mStack, 1);
    auto *warning = new QHBoxLayout;
    mFdaRow = warning;
    mFdaWarning = new QLabel(tr("Full disk access is not granted to the application."));
    mFdaWarning->setObjectName(QStringLiteral("fdaWarning"));
    mFdaHelp = headerButton(tr("Know More"), QStringLiteral("fdAHelp"));
    warning->addWidget(mFdaWarning);
    warning->addWidget(mFdaHelp);
    warning->addStretch();
    area->addLayout(warning);
    body->addLayout(area, 1);
    column->addWidget(mMainBGView, 1);
    mFdaWarning->hide();
    mFdaHelp->hide();
    connect(mSearch, &QLineEdit::returnPressed, this, [this] { search(1); });
    connect(mLogo, &QPushButton::clicked, this, &OVTabViewController::clickLogo);
    connect(mList, &QListWidget::currentRowChanged, this, [this] { tableViewSelectionChanged(mList); });

    // Over the tab list while the offer shows: a click there closes it.
    auto *catcher = new EventCatcherView(root);
    catcher->setObjectName(QStringLiteral("mHideStatusButton"));
    catcher->setDelegate(this);
    catcher->setGeometry(6, 112, 210, 270);
    catcher->hide();
    mHideStatusButton = catcher;
    connect(mSchedulerButton, &QPushButton::clicked, this, [this] { showSchedulerScreen(mSchedulerButton); });

    mLoginContainer = new QWidget;
    mLoginContainer->setObjectName(QStringLiteral("mLoginContainerView"));
    mLoginBox = new QVBoxLayout(mLoginContainer);
    // This container, the main ground and the log container each have a stretch of 1 in the
    // column. A hidden one takes no room, so when just one shows it fills the height left below
    // the header.
    column->addWidget(mLoginContainer, 1);
    mLoginContainer->hide();

    mViewLogContainer = new QWidget;
    mViewLogContainer->setObjectName(QStringLiteral("mViewLogContainerView"));
    // The container owns the layout made on it, so no pointer to it is kept here.
    new QVBoxLayout(mViewLogContainer);
    column->addWidget(mViewLogContainer, 1);
    mViewLogContainer->hide();
    mIsViewLogFileExisting = checkForViewLogInFileExist();
    connect(mViewLogs, &QPushButton::clicked, this, &OVTabViewController::viewLogsFromMonitor);
    connect(mVisualHelp, &QPushButton::clicked, this, &OVTabViewController::displayVisualHelp);
    connect(mShowLoginPanel, &QPushButton::clicked, this, &OVTabViewController::ClickOnLoginPopup);
    connect(mFdaHelp, &QPushButton::clicked, this, &OVTabViewController::openFDAURL);
    connect(mHelp, &QPushButton::clicked, this, [this] { onlineHelp(mHelp); });
    // The controller is asked for at the click and not when connecting, as it may be set after the
    // view is built.
    connect(mUpgrade, &QPushButton::clicked, this, [this] {
        if (OVMainController *main = mainController())
            main->upgrade();
    });
    // Another program of the session asks for the logs; the name is read
    // when the notification comes, as configured then.
    connect(platform::DistributedNotificationCenter::defaultCenter(),
            &platform::DistributedNotificationCenter::notificationPosted, this,
            [this](const QString &name, const QVariantMap &userInfo) {
                if (name == HCLocalizedString(QStringLiteral("ViewLogsInOrvane")))
                    loadViewLogFromNotification(userInfo);
            });
    mappedDriveAdded();
    holdAllDefaultFrames();
    setupFDAControls();
    setUpButtons();
    return root;
}

// Fits the view to the current kind of account and to a set of controllers, whose positions are
// the tabs' item numbers. It can be called again: the list is rebuilt, the controllers are
// replaced and the pages that differ are swapped.
void OVTabViewController::setControllersForWindow(const QList<OVViewController *> &controllers,
                                                  OVMainWindow *window)
{
    ensureView();
    // Building the list switches nothing; the switching starts at the end.
    mSwitching = true;
    // installItems appends, so old entries left here would shift every new controller away from
    // its tab.
    mControllers.clear();
    // Must come before buildList, which takes its rows from this kind.
    mKind = TabLayout::kindFor(User::sharedUser()->isZarnUser(), HCUtility::isPrivateCloud());
    buildList();
    // buildList leaves no title marked. Only a completed login marks the first one, though row 0
    // becomes the current row in either case.
    if (mainController() && mainController()->isLoginCompleted())
        resetMDataArray(0);

    mWindow = window;
    if (window) {
        // The window takes ownership of the view here and deletes the central widget it had
        // before.
        if (window->centralWidget() != view())
            window->setCentralWidget(view());
        QPalette colours = window->palette();
        colours.setColor(QPalette::Window, QColor::fromRgbF(0.97f, 0.99f, 0.99f));
        window->setPalette(colours);
    }
    // Row, page and previous selection all go to 0 together, so they agree when switching starts.
    mList->setCurrentRow(0);
    mStack->setCurrentIndex(0);
    mPreviousSelection = 0;

    installItems(controllers);
    // Showing comes after installItems on purpose: the first page's Show event makes pageView look
    // for its controller, which has to be in mControllers by then. A thin client's window is not
    // shown from here.
    if (window && !HCUtility::isThinClient()) {
        window->show();
        window->raise();
        window->activateWindow();
    }
    mSwitching = false;
    applyTitles(mSelectedTitle);
}

void OVTabViewController::buildList()
{
    mTitles.clear();
    mImages.clear();
    for (const TabLayout::Row &row : TabLayout::rows(mKind)) {
        mTitles.append(row.title);
        mImages.append(row.image);
    }
    mList->clear();
    // mTitles keeps the source text and only the item gets the translation, so rowTitles does not
    // change with the language. An item made with the list as its parent adds itself at the end.
    for (const QString &title : std::as_const(mTitles))
        new QListWidgetItem(tr(title.toUtf8().constData()), mList);
    mSelectedTitle = -1;
    // Marks no row, but still gives every new item its font, height and colour.
    applyTitles(-1);
}

// Puts each controller's page at its index and leaves alone the pages that need no change. Views
// already built go into the stack directly; for the others a placeholder stands in, so installing
// builds no view.
void OVTabViewController::installItems(const QList<OVViewController *> &controllers)
{
    for (int index = 0; index < controllers.size(); ++index) {
        OVViewController *controller = controllers.at(index);
        // Null controllers are kept too, so that the ones after them stay at their tabs' indexes.
        mControllers.append(controller);
        if (!controller) {
            trace(QStringLiteral("viewController:(null) doesn't exist at index: %1").arg(index));
            continue;
        }
        if (!hasOwnPage(index))
            continue;
        QWidget *old = mStack->widget(index);
        const bool placeholder = old && old->property("tabPlaceholder").toBool();
        // Nothing to do if the placeholder already holds this controller's view, or if it is empty
        // and the view is not built yet, when both sides are null.
        if (placeholder && placeholderContent(old) == (controller->isViewLoaded() ? controller->view() : nullptr))
            continue;
        // A view already built goes in at once; the others wait for their
        // tab to be shown.
        QWidget *page = controller->isViewLoaded() ? controller->view() : newTabPlaceholder(this);
        if (old == page)
            continue;
        // The new page goes in before the old one comes out, so later pages end where they were.
        // At index 2 the old page moves to 3 and the next to 4; removing the old one brings that
        // next page back to 3.
        mStack->insertWidget(index, page);
        if (old)
            mStack->removeWidget(old);
        // Only a placeholder is deleted. Any other old page is a controller's own view and is just
        // taken out of the stack.
        if (placeholder) {
            // The view it held stays its controller's.
            if (QWidget *content = placeholderContent(old))
                content->setParent(nullptr);
            old->deleteLater();
        }
    }
}

bool OVTabViewController::eventFilter(QObject *watched, QEvent *event)
{
    // Called for its effect: the view is put in the page as it appears. A widget that is no page
    // has index -1, which hasOwnPage turns down, and the event itself still goes on to the base
    // class.
    if (event->type() == QEvent::Show && mStack && watched->isWidgetType())
        pageView(mStack->indexOf(static_cast<QWidget *>(watched)));
    return OVViewController::eventFilter(watched, event);
}

// Gives the widget that a tab really shows, fetching it if need be. That is the page itself when
// it is a controller's view, or else the view inside the placeholder. An item without a page gives
// null. With no controller the empty placeholder comes back, and a later call tries again.
QWidget *OVTabViewController::pageView(int item)
{
    QWidget *page = mStack && hasOwnPage(item) ? mStack->widget(item) : nullptr;
    if (!page || !page->property("tabPlaceholder").toBool())
        return page;
    if (QWidget *content = placeholderContent(page))
        return content;
    // value() gives null beyond the end of the list, as when fewer controllers than tabs were
    // handed over.
    OVViewController *controller = mControllers.value(item);
    if (!controller)
        return page;
    QWidget *view = controller->view();
    page->layout()->addWidget(view);
    // A view that was hidden explicitly stays hidden when it is put in a layout, so it is shown
    // here.
    view->show();
    return view;
}

// Nulls keep their places in the copy, so an index still names the tab.
QList<OVViewController *> OVTabViewController::controllers() const
{
    QList<OVViewController *> list;
    for (const auto &controller : mControllers)
        list.append(controller);
    return list;
}

QStringList OVTabViewController::rowTitles() const
{
    return mTitles;
}

// The same rows as rowTitles, but translated as the list shows them.
QStringList OVTabViewController::getTabTableViewDataSource() const
{
    QStringList shown;
    for (const QString &title : mTitles)
        shown.append(tr(title.toUtf8().constData()));
    return shown;
}

bool OVTabViewController::titleIsSelectedFont(int row) const
{
    // With no title marked mSelectedTitle is -1, so without the first test a row of -1 would count
    // as selected.
    return row >= 0 && row == mSelectedTitle;
}

// Normal titles are 16 points in a light blue, the selected one 19 points
// bold in white.
void OVTabViewController::applyTitles(int selectedRow)
{
    // Stored before the check, so titleIsSelectedFont gives the new answer even while there is no
    // list.
    mSelectedTitle = selectedRow;
    if (!mList)
        return;
    QFont big = mList->font();
    big.setPointSizeF(19);
    big.setBold(true);
    // Every row is as tall as a selected title and the space below the
    // selection's block, so no title is cut when it grows; titles sit at the
    // top, inside the block.
    const int rowHeight = QFontMetrics(big).height() + 16;
    for (int row = 0; row < mList->count(); ++row) {
        QListWidgetItem *item = mList->item(row);
        const bool selected = row == selectedRow;
        QFont font = mList->font();
        font.setPointSizeF(selected ? 19 : 16);
        font.setBold(selected);
        item->setFont(font);
        item->setSizeHint(QSize(mList->width(), rowHeight));
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The list lies on the window's white ground, not on a coloured side
        // bar: a title that is not selected takes the side bar's colour.
        item->setForeground(selected ? QColor(Qt::white) : OVNamedColors::color(QStringLiteral("SideBarColor")));
    }
}

void OVTabViewController::resetMDataArray(int selectedRow)
{
    applyTitles(selectedRow);
}

void OVTabViewController::updateSelectedItemFont()
{
    // Takes the mark away only if it is on the selected item. With item 2 selected and title 2
    // marked, none stays marked; with title 0 marked, nothing changes.
    if (mSelectedTitle == mSelectedItemIndex)
        applyTitles(-1);
}

void OVTabViewController::updateSelectedItemBigFont()
{
    applyTitles(mSelectedItemIndex);
}

void OVTabViewController::setLogoForMainScreen(bool)
{
    ensureView();
    mLogo->setVisible(true);
}

void OVTabViewController::setIsLoggedIn(bool value)
{
    ensureView();
    // The list itself holds the login state, and isLoggedIn reads it back from there.
    mList->setIsLoggedIn(value);
}

bool OVTabViewController::isLoggedIn() const
{
    // Unlike the setter this does not build the view; without a list the answer is false.
    return mList && mList->isLoggedIn();
}

void OVTabViewController::setSaveChangesBoxHidden(bool hidden)
{
    ensureView();
    mSaveChangesBox->setHidden(hidden);
}

void OVTabViewController::showFDAControlsOnTabView(bool show)
{
    ensureView();
    const bool shown = show && mainController() && mainController()->isFDAControlsSupported() && selectedRow() == 0;
    // A request to show that cannot be met, for example with row 3 selected, leaves the warning as
    // it is. Only a call with false hides it.
    if (show && !shown)
        return;
    mFdaWarning->setVisible(shown);
    mFdaHelp->setVisible(shown);
}


void OVTabViewController::setLoginContainerContent(QWidget *content)
{
    ensureView();
    // Handing in the same widget again changes nothing. Null is allowed and just empties the
    // container.
    if (mLoginContent == content)
        return;
    if (mLoginContent) {
        mLoginBox->removeWidget(mLoginContent);
        mLoginContent->hide();
        // The old content is let go, not deleted: from here on it has no parent, and whoever
        // handed it in has to keep or delete it.
        mLoginContent->setParent(nullptr);
    }
    mLoginContent = content;
    if (content) {
        mLoginBox->addWidget(content);
        content->show();
    }
}

// From here down each accessor calls ensureView before it hands out a widget made in loadView, so
// asking for one can set off the building of the whole view. loadView therefore uses the members
// themselves. The widgets belong to their parents, and callers must not delete them.
QWidget *OVTabViewController::mainBGView() { ensureView(); return mMainBGView; }
QWidget *OVTabViewController::mLoginContainerView() { ensureView(); return mLoginContainer; }
QVBoxLayout *OVTabViewController::mLoginContainerBox() { ensureView(); return mLoginBox; }
QWidget *OVTabViewController::mViewLogContainerView() { ensureView(); return mViewLogContainer; }
QPushButton *OVTabViewController::mViewLogsButton() { ensureView(); return mViewLogs; }
QPushButton *OVTabViewController::mLoginButton() { ensureView(); return mLogin; }
QPushButton *OVTabViewController::mUpgradeButton() { ensureView(); return mUpgrade; }
QPushButton *OVTabViewController::onlineHelp() { ensureView(); return mHelp; }
QPushButton *OVTabViewController::mShowLoginPanelBtn() { ensureView(); return mShowLoginPanel; }
QPushButton *OVTabViewController::visualHelpButton() { ensureView(); return mVisualHelp; }
QProgressBar *OVTabViewController::QuotaCalculationIndicator() { ensureView(); return mQuotaIndicator; }
QLineEdit *OVTabViewController::mSearchField() { ensureView(); return mSearch; }
QLabel *OVTabViewController::mQuotaLable() { ensureView(); return mQuotaLabel; }
QLabel *OVTabViewController::mBackupTimerDisplay() { ensureView(); return mBackupTimer; }
QLabel *OVTabViewController::fdaWarning() { ensureView(); return mFdaWarning; }
QPushButton *OVTabViewController::fdAHelp() { ensureView(); return mFdaHelp; }
QWidget *OVTabViewController::mSaveChangesNotifyBox() { ensureView(); return mSaveChangesBox; }
QWidget *OVTabViewController::mBackupMiniProgressBox() { ensureView(); return mBackupMiniBox; }
QWidget *OVTabViewController::mRestoreMiniProgressBox() { ensureView(); return mRestoreMiniBox; }
// Reads 0 % from the start, while its box is still hidden.
QLabel *OVTabViewController::mBackupMiniPercentage() { ensureView(); return mBackupMiniText; }
QLabel *OVTabViewController::mRestoreMiniPercentage() { ensureView(); return mRestoreMiniText; }
QLabel *OVTabViewController::mSchedulerMiniText() { ensureView(); return mSchedulerLine; }
QLabel *OVTabViewController::mSchedulerMiniHeadingText() { ensureView(); return mSchedulerHeading; }
QPushButton *OVTabViewController::mSchedulerScreenShowButton() { ensureView(); return mSchedulerButton; }
QPushButton *OVTabViewController::mLoginToYourAccountBtn() { ensureView(); return mLoginOfferButton; }
QWidget *OVTabViewController::mLoginTopContainerView() { ensureView(); return mLoginOffer; }
QWidget *OVTabViewController::mTriggerCalcQuotaView() { ensureView(); return mQuotaTrigger; }
OVLevelIndicator *OVTabViewController::mQuotaProgressIndicator() { ensureView(); return mQuotaLevel; }
// Changing the current row through this list runs tableViewSelectionChanged, just as a click on a
// row does.
OVMainTableView *OVTabViewController::mTableView() { ensureView(); return mList; }
// A page taken from this stack may be a placeholder; pageView gives the view inside it.
OVTabView *OVTabViewController::mTabView() { ensureView(); return mStack; }
