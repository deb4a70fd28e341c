#include "shell/OVTabViewController.h"

#include "foundation/config/HCLocalizedString.h"
#include "shell/OVGroundView.h"
#include "shell/OVLevelIndicator.h"
#include "shell/OVMainWindow.h"
#include "logs/LogViewController.h"

#include <QHBoxLayout>
#include <QSettings>

namespace {

// Search, trash and local backup are tab items without a row.
constexpr int kItemsWithoutRow = 3;

QPushButton *headerButton(const QString &title, const QString &name)
{
    auto *button = new QPushButton(title);
    button->setObjectName(name);
    button->setFlat(true);
    return button;
}

} // namespace

OVTabViewController::OVTabViewController(QObject *parent)
    : OVViewController(QStringLiteral("TabView"), parent)
{
}

QWidget *OVTabViewController::loadView()
{
    auto *root = new QWidget;
    root->setObjectName(QStringLiteral("TabView"));
    auto *column = new QVBoxLayout(root);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *header = new QWidget;
    header->setObjectName(QStringLiteral("header"));
    header->setAutoFillBackground(true);
    QPalette headerColours = header->palette();
    headerColours.setColor(QPalette::Window, QColor(0, 113, 188));
    headerColours.setColor(QPalette::WindowText, Qt::white);
    headerColours.setColor(QPalette::ButtonText, Qt::white);
    header->setPalette(headerColours);
    auto *headerRow = new QHBoxLayout(header);
    mLogo = new QLabel(HCLocalizedString(QStringLiteral("ApplicationFullName")));
    mLogo->setObjectName(QStringLiteral("logo"));
    QFont logoFont = mLogo->font();
    logoFont.setPointSizeF(logoFont.pointSizeF() * 1.5);
    logoFont.setBold(true);
    mLogo->setFont(logoFont);
    headerRow->addWidget(mLogo);
    headerRow->addStretch();
    mSearch = new QLineEdit;
    mSearch->setObjectName(QStringLiteral("mSearchField"));
    mSearch->setPlaceholderText(tr("Search"));
    mSearch->setMaximumWidth(220);
    headerRow->addWidget(mSearch);
    mViewLogs = headerButton(tr("View Logs"), QStringLiteral("mViewLogsButton"));
    mUpgrade = headerButton(tr("Upgrade"), QStringLiteral("mUpgradeButton"));
    mHelp = headerButton(tr("Help"), QStringLiteral("onlineHelp"));
    mLogin = headerButton(tr("Account"), QStringLiteral("mLoginButton"));
    mShowLoginPanel = headerButton(QStringLiteral("\u25BE"), QStringLiteral("mShowLoginPanelBtn"));
    for (QPushButton *button : {mViewLogs, mUpgrade, mHelp, mLogin, mShowLoginPanel})
        headerRow->addWidget(button);
    column->addWidget(header);

    mMainBGView = new OVGroundView;
    mMainBGView->setObjectName(QStringLiteral("mainBGView"));
    auto *body = new QHBoxLayout(mMainBGView);
    body->setContentsMargins(0, 0, 0, 0);
    auto *side = new QVBoxLayout;
    mList = new OVMainTableView;
    mList->setObjectName(QStringLiteral("mTableView"));
    mList->setFixedWidth(190);
    side->addWidget(mList, 1);
    mQuotaTrigger = new QWidget;
    mQuotaTrigger->setObjectName(QStringLiteral("mTriggerCalcQuotaView"));
    auto *quota = new QVBoxLayout(mQuotaTrigger);
    mQuotaLabel = new QLabel;
    mQuotaLabel->setObjectName(QStringLiteral("mQuotaLable"));
    mQuotaIndicator = new QProgressBar;
    mQuotaIndicator->setObjectName(QStringLiteral("QuotaCalculationIndicator"));
    mQuotaIndicator->setRange(0, 0);
    mQuotaLevel = new OVLevelIndicator;
    mQuotaLevel->setObjectName(QStringLiteral("mQuotaProgressIndicator"));
    quota->addWidget(mQuotaLabel);
    quota->addWidget(mQuotaLevel);
    quota->addWidget(mQuotaIndicator);
    side->addWidget(mQuotaTrigger);
    body->addLayout(side);
    mStack = new OVTabView;
    mStack->setObjectName(QStringLiteral("mTabView"));
    mStack->setControllerDelegate(this);
    body->addWidget(mStack, 1);
    column->addWidget(mMainBGView, 1);
    connect(mList, &QListWidget::currentRowChanged, mStack, &QStackedWidget::setCurrentIndex);

    mLoginContainer = new QWidget;
    mLoginContainer->setObjectName(QStringLiteral("mLoginContainerView"));
    mLoginBox = new QVBoxLayout(mLoginContainer);
    column->addWidget(mLoginContainer, 1);
    mLoginContainer->hide();

    mViewLogContainer = new QWidget;
    mViewLogContainer->setObjectName(QStringLiteral("mViewLogContainerView"));
    new QVBoxLayout(mViewLogContainer);
    column->addWidget(mViewLogContainer, 1);
    mViewLogContainer->hide();
    return root;
}

void OVTabViewController::setControllersForWindow(const QList<OVViewController *> &controllers,
                                                  OVMainWindow *window)
{
    ensureView();
    mWindow = window;
    mControllers.clear();
    mList->clear();
    while (mStack->count() > 0)
        mStack->removeWidget(mStack->widget(0));
    for (OVViewController *controller : controllers) {
        mControllers.append(controller);
        mStack->addWidget(controller ? controller->view() : new QWidget);
    }
    mList->addItems(rowTitles());
    if (mList->count() > 0)
        mList->setCurrentRow(0);
}

QList<OVViewController *> OVTabViewController::controllers() const
{
    QList<OVViewController *> list;
    for (const auto &controller : mControllers)
        list.append(controller);
    return list;
}

QStringList OVTabViewController::rowTitles() const
{
    const qsizetype rows = mControllers.size() - kItemsWithoutRow;
    if (rows <= 0)
        return {};
    QStringList titles{tr("Backup"), tr("Restore"), tr("Scheduler")};
    if (rows > 4)
        titles.append(tr("Cloud Drive"));
    titles.append(tr("Settings"));
    return titles.mid(0, rows);
}

void OVTabViewController::setLogoForMainScreen(bool mainScreen)
{
    ensureView();
    mLogo->setVisible(mainScreen);
}

void OVTabViewController::loadViewLog(bool)
{
    ensureView();
    if (!mLogViewController)
        mLogViewController = new LogViewController(this);
    QWidget *logs = mLogViewController->view();
    if (logs->parentWidget() != mViewLogContainer)
        mViewLogContainer->layout()->addWidget(logs);
    mMainBGView->hide();
    mLoginContainer->hide();
    mViewLogContainer->show();
    mIsViewLog = true;
    mLogViewController->DisplayLogsFrom(QSettings().value(QStringLiteral("logsFrom"), 0).toInt());
}

void OVTabViewController::updateSelectedItemFont()
{
    ensureView();
    for (int row = 0; row < mList->count(); ++row) {
        QFont font = mList->item(row)->font();
        font.setBold(row == mList->currentRow());
        mList->item(row)->setFont(font);
    }
}

void OVTabViewController::setControlsStatus(bool enabled)
{
    ensureView();
    mControlsEnabled = enabled;
    mList->setEnabled(enabled);
    mSearch->setEnabled(enabled);
}

void OVTabViewController::selectTabItem(int index)
{
    ensureView();
    if (index < 0 || index >= mStack->count())
        return;
    if (index < mList->count())
        mList->setCurrentRow(index);
    mStack->setCurrentIndex(index);
}

int OVTabViewController::selectedTabItem() const
{
    return mStack ? mStack->currentIndex() : -1;
}

void OVTabViewController::setLoginContainerContent(QWidget *content)
{
    ensureView();
    if (mLoginContent == content)
        return;
    if (mLoginContent) {
        mLoginBox->removeWidget(mLoginContent);
        mLoginContent->hide();
        mLoginContent->setParent(nullptr);
    }
    mLoginContent = content;
    if (content) {
        mLoginBox->addWidget(content);
        content->show();
    }
}

QWidget *OVTabViewController::mainBGView() { ensureView(); return mMainBGView; }
QWidget *OVTabViewController::mLoginContainerView() { ensureView(); return mLoginContainer; }
QVBoxLayout *OVTabViewController::mLoginContainerBox() { ensureView(); return mLoginBox; }
QWidget *OVTabViewController::mViewLogContainerView() { ensureView(); return mViewLogContainer; }
QPushButton *OVTabViewController::mViewLogsButton() { ensureView(); return mViewLogs; }
QPushButton *OVTabViewController::mLoginButton() { ensureView(); return mLogin; }
QPushButton *OVTabViewController::mUpgradeButton() { ensureView(); return mUpgrade; }
QPushButton *OVTabViewController::onlineHelp() { ensureView(); return mHelp; }
QPushButton *OVTabViewController::mShowLoginPanelBtn() { ensureView(); return mShowLoginPanel; }
QProgressBar *OVTabViewController::QuotaCalculationIndicator() { ensureView(); return mQuotaIndicator; }
QLineEdit *OVTabViewController::mSearchField() { ensureView(); return mSearch; }
QLabel *OVTabViewController::mQuotaLable() { ensureView(); return mQuotaLabel; }
QWidget *OVTabViewController::mTriggerCalcQuotaView() { ensureView(); return mQuotaTrigger; }
OVLevelIndicator *OVTabViewController::mQuotaProgressIndicator() { ensureView(); return mQuotaLevel; }
OVMainTableView *OVTabViewController::mTableView() { ensureView(); return mList; }
OVTabView *OVTabViewController::mTabView() { ensureView(); return mStack; }
