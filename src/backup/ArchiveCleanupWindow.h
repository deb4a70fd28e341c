#pragma once

#include "backup/ArchiveCleanupToolWindow.h"
#include "backup/SwatchButton.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>

// The cleanup window: the automatic-cleanup settings, the know-more link
// and "Cleanup Now", with the label and spinner shown while the list is
// prepared.
class ArchiveCleanupWindow : public ArchiveCleanupToolWindow {
    Q_OBJECT
public:
    explicit ArchiveCleanupWindow(QWidget *parent = nullptr);

    QCheckBox *automaticSyncButtonForZarn;
    QSpinBox *numberOfDayStepper;
    QSpinBox *percentageOfFilesStepper;
    QLabel *periodicCleanupLock;
    QLabel *knowMoreLink;
    SwatchButton *mCleanupNowButton;
    QLabel *otlPrepareSyncList;
    QProgressBar *preparingFileListIndicator;

    // The automatic-cleanup controls follow the check box, or stay off.
    void setAutomaticControlsEnabled(bool enabled);
};
