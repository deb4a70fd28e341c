/*
 * Shows a transfer rate test in two panels that take turns, one with a busy bar and one with the
 * figures. A click on a test button goes to the shared DataTransferRateController, which holds
 * this window as its view and drives it through the DataTransferRateView methods.
 * launchWindowWithNameMsg brings up the progress panel and upDateResultWithTimeMsgTitle swaps in
 * the result. Closing the window is reported to the controller, while orderOut merely hides it.
 */
#include "settings/BandWidthTestWindow.h"

#include "settings/BandWidthTestView.h"

#include "storage/operations/DataTransferRateController.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/widgets/AlertPaneWindowController.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

BandWidthTestWindow::BandWidthTestWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor::fromRgbF(0.97f, 0.99f, 0.99f, 1.0f));
    setPalette(background);
    setAutoFillBackground(true);
    setFixedSize(420, 220);

    processingView = new BandWidthTestView(this);
    auto *processingLayout = new QVBoxLayout(processingView);
    otlProocessingMsg = new QLabel(processingView);
    otlProocessingMsg->setAlignment(Qt::AlignCenter);
    otlProgressIndicator = new QProgressBar(processingView);
    // A range of 0 to 0 turns the bar into a busy indicator with no percentage.
    otlProgressIndicator->setRange(0, 0);
    otlProgressIndicator->setTextVisible(false);
    processingLayout->addStretch();
    processingLayout->addWidget(otlProocessingMsg);
    processingLayout->addWidget(otlProgressIndicator);
    processingLayout->addStretch();

    resultView = new BandWidthTestView(this);
    auto *resultLayout = new QVBoxLayout(resultView);
    otlMsg = new QLabel(resultView);
    resultText = new QLabel(resultView);
    QFont speedFont = resultText->font();
    speedFont.setPointSize(24);
    resultText->setFont(speedFont);
    otlClockImage = new QLabel(resultView);
    otlRatePerHour = new QLabel(resultView);
    otlRatePerHour->setStyleSheet(QStringLiteral("color: blue"));
    resultLayout->addWidget(otlMsg);
    resultLayout->addWidget(resultText);
    resultLayout->addWidget(otlRatePerHour);
    resultLayout->addStretch();

    otlUpTest = new QPushButton(HCLocalizedString(QStringLiteral("Upload Test")), this);
    otlDownTest = new QPushButton(HCLocalizedString(QStringLiteral("Download Test")), this);
    // Checkable, so that setTestButtons can keep a button pressed as the sign that its test is on.
    otlUpTest->setCheckable(true);
    otlDownTest->setCheckable(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(otlUpTest);
    buttons->addWidget(otlDownTest);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(processingView, 1);
    layout->addWidget(resultView, 1);
    layout->addLayout(buttons);
    // Both panels share the layout with equal stretch; a hidden one takes no room, so the other
    // fills the space.
    resultView->hide();

    DataTransferRateController *controller = DataTransferRateController::sharedController();
    connect(otlUpTest, &QPushButton::clicked, controller, [controller] { controller->getUploadTransferRate(); });
    connect(otlDownTest, &QPushButton::clicked, controller, [controller] { controller->getDownloadTransferRate(); });
    // Done last, when the widgets exist, because the controller can call the view's methods from
    // here on.
    controller->setView(this);
}

BandWidthTestWindow::~BandWidthTestWindow()
{
    DataTransferRateController *controller = DataTransferRateController::sharedController();
    // Another window may have registered itself since; its registration must stay.
    if (controller->view() == this)
        controller->setView(nullptr);
}

// The download flag comes before the upload flag. setChecked does not send clicked, so setting the
// buttons starts no test.
void BandWidthTestWindow::setTestButtons(bool downTestOn, bool upTestOn, bool enabled)
{
    otlDownTest->setChecked(downTestOn);
    otlUpTest->setChecked(upTestOn);
    otlDownTest->setEnabled(enabled);
    otlUpTest->setEnabled(enabled);
}

void BandWidthTestWindow::launchWindowWithNameMsg(const QString &name, const QString &msg)
{
    // The previous figures go before the window shows, so that a second run does not begin with
    // the first one's result.
    resultView->hide();
    resultText->clear();
    otlRatePerHour->clear();
    setWindowTitle(name);
    otlProocessingMsg->setText(msg);
    otlProgressIndicator->setRange(0, 0);
    processingView->show();
    show();
    raise();
    activateWindow();
}

void BandWidthTestWindow::upDateResultWithTimeMsgTitle(const QString &speed, const QString &time, const QString &msg,
                                                       const QString &title)
{
    // A null speed leaves the window as it is; an empty string that is not null still counts as a
    // result.
    if (speed.isNull())
        return;
    setWindowTitle(title);
    // A range with an end stops the busy animation; the next launch sets 0 to 0 again.
    otlProgressIndicator->setRange(0, 1);
    processingView->hide();
    resultText->setText(speed);
    otlRatePerHour->setText(time);
    otlMsg->setText(msg);
    resultView->show();
    update();
}

void BandWidthTestWindow::orderOut()
{
    // Raised around the hide so that a close event arriving meanwhile is not reported back to the
    // controller that asked for it.
    mClosingFromController = true;
    hide();
    mClosingFromController = false;
}

void BandWidthTestWindow::showAlert(const QString &message)
{
    AlertPaneWindowController alert(HCLocalizedString(QStringLiteral("OK")));
    alert.displayMessageWithTitleIsModal(message, HCLocalizedString(QStringLiteral("ApplicationFullName")), true);
}

void BandWidthTestWindow::closeEvent(QCloseEvent *event)
{
    if (!mClosingFromController)
        DataTransferRateController::sharedController()->closeWindow();
    // Accepted in either case: the controller is told of the close but cannot refuse it.
    event->accept();
}
