#pragma once

#include "storage/operations/DataTransferRateView.h"

#include <QWidget>

class BandWidthTestView;
class QLabel;
class QProgressBar;
class QPushButton;

// The bandwidth test window: a progress panel with a spinner and a message,
// and a result panel with the speed, the time per gigabyte and the two test
// buttons. It shows what DataTransferRateController tells it; closing it
// stops a running test.
class BandWidthTestWindow : public QWidget, public DataTransferRateView {
    Q_OBJECT
public:
    explicit BandWidthTestWindow(QWidget *parent = nullptr);
    ~BandWidthTestWindow() override;

    void setTestButtons(bool downTestOn, bool upTestOn, bool enabled) override;
    void launchWindowWithNameMsg(const QString &name, const QString &msg) override;
    void upDateResultWithTimeMsgTitle(const QString &speed, const QString &time, const QString &msg,
                                      const QString &title) override;
    void orderOut() override;
    void showAlert(const QString &message) override;

    BandWidthTestView *processingView = nullptr;
    BandWidthTestView *resultView = nullptr;
    QLabel *resultText = nullptr;
    QLabel *otlRatePerHour = nullptr;
    QLabel *otlMsg = nullptr;
    QLabel *otlProocessingMsg = nullptr;
    QLabel *otlClockImage = nullptr;
    QProgressBar *otlProgressIndicator = nullptr;
    QPushButton *otlDownTest = nullptr;
    QPushButton *otlUpTest = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool mClosingFromController = false;
};
