#pragma once

#include "backup/ArchiveCleanupToolWindow.h"

#include <QPushButton>
#include <QTextBrowser>

// The list window: the files the cleanup would delete, read-only, and the
// delete button.
class CleanupListWindow : public ArchiveCleanupToolWindow {
    Q_OBJECT
public:
    explicit CleanupListWindow(QWidget *parent = nullptr);

    QTextBrowser *otlSyncListforDelete;
    QPushButton *archiveCleanupDeleteButton;
    QLabel *preparingText;
    QLabel *otlSyncDeleting;
    QProgressBar *mArchieveCleanUpIndicator;
};
