#pragma once

#include "backup/ArchiveCleanupToolWindow.h"
#include "backup/SwatchButton.h"

#include <QPushButton>

// The selective window: cleans up the rows chosen in a set table, within
// the limit it shows.
class SelectiveCleanupWindow : public ArchiveCleanupToolWindow {
    Q_OBJECT
public:
    explicit SelectiveCleanupWindow(QWidget *parent = nullptr);

    QLabel *selectiveArchiveCleanupTextField;
    SwatchButton *selectivecleanup;
    QLabel *otlPrepareSelSyncList;
    QProgressBar *selectiveArchiveCleanupProgressInd;
};
