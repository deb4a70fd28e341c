/*
 * Shows a summary text in a dialog with buttons for the log, for closing and, on request, for
 * locating. The buttons only send the panel's signals on: a click on Close does not hide the
 * panel, so whoever shows it must connect to closeClicked. Both ways of presenting place the panel
 * first and then show and raise it; they differ in whether it becomes the active window.
 */
#include "ui/BackupSummaryPanel.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/widgets/HCUtilityStyling.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

BackupSummaryPanel::BackupSummaryPanel(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("mBackupCancelPanel"));
    setWindowTitle(HCLocalizedString(QStringLiteral("Backup Summary")));
    HCUtilityStyling::applyPanelAppearance(this);
    mSummaryLabel = new QLabel(HCLocalizedString(QStringLiteral("Backup Summary")), this);
    QFont title = mSummaryLabel->font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() + 2);
    mSummaryLabel->setFont(title);
    mText = new QPlainTextEdit(this);
    mText->setObjectName(QStringLiteral("mBackupSummaryTextView"));
    mText->setMinimumSize(420, 180);
    // The text is read under the panel's title.
    mSummaryLabel->setBuddy(mText);
    mViewLog = new SwatchButton(HCLocalizedString(QStringLiteral("View Log")), this);
    mViewLog->setObjectName(QStringLiteral("ViewLogButton"));
    mClose = new SwatchButton(HCLocalizedString(QStringLiteral("Close")), this);
    mClose->setObjectName(QStringLiteral("CloseButton"));
    // Return then presses Close.
    mClose->setDefault(true);

    // The restore summary's: opens the restored folder.
    mLocate = new SwatchButton(HCLocalizedString(QStringLiteral("Locate")), this);
    mLocate->setObjectName(QStringLiteral("LocateButton"));
    // Stays out of sight until setLocateButtonShown(true); the hidden button takes no room in the
    // row.
    mLocate->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(mLocate);
    buttons->addStretch();
    buttons->addWidget(mViewLog);
    buttons->addWidget(mClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(mSummaryLabel);
    layout->addWidget(mText, 1);
    layout->addLayout(buttons);

    connect(mViewLog, &QPushButton::clicked, this, &BackupSummaryPanel::viewLogClicked);
    connect(mClose, &QPushButton::clicked, this, &BackupSummaryPanel::closeClicked);
    connect(mLocate, &QPushButton::clicked, this, &BackupSummaryPanel::locateClicked);
    applyTextViewSettings();
}

void BackupSummaryPanel::setTitleText(const QString &title)
{
    // The window's title bar says what the panel sums up, as its heading does.
    setWindowTitle(title);
    mSummaryLabel->setText(title);
    setWindowTitle(title);
}

void BackupSummaryPanel::setLocateButtonShown(bool shown)
{
    mLocate->setVisible(shown);
}

void BackupSummaryPanel::setSummaryText(const QString &text)
{
    // Set as plain text, so markup in a message is shown and not interpreted.
    mText->setPlainText(text);
}

QString BackupSummaryPanel::summaryText() const
{
    return mText->toPlainText();
}

void BackupSummaryPanel::applyTextViewSettings()
{
    mText->setReadOnly(true);
    // Has to follow setReadOnly, which sets the interaction flags itself and would make the text
    // selectable again.
    mText->setTextInteractionFlags(Qt::NoTextInteraction);
    mText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void BackupSummaryPanel::present()
{
    // Placed before it is shown, so the window does not appear elsewhere and jump.
    place();
    show();
    raise();
    activateWindow();
}

void BackupSummaryPanel::presentWithoutFocus()
{
    place();
    // Qt reads this attribute while showing the window, so it is set before show. It is cleared
    // afterwards, so a later present is not held back by it.
    setAttribute(Qt::WA_ShowWithoutActivating, true);
    show();
    raise();
    setAttribute(Qt::WA_ShowWithoutActivating, false);
}

void BackupSummaryPanel::place()
{
    // The centre depends on the size, so the panel is first fitted to its content.
    adjustSize();
    const QRectF frame = HCUtilityStyling::centerFrameForWindow(this);
    // An empty frame means there is nothing to centre on, and the primary screen is used.
    if (!frame.isEmpty()) {
        move(frame.topLeft().toPoint());
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // The available area leaves out task bars and docks. A 440 by 260 panel on a 1920 by 1040
        // area at the origin goes to (959 - 219, 519 - 129), that is (740, 390).
        move(area.center() - rect().center());
    }
}
