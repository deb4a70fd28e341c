#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QWidget>

// A window of the archive cleanup: a tool window that stays above the main
// window, with the backup view as its delegate for closing.
class ArchiveCleanupToolWindow : public QWidget {
    Q_OBJECT
public:
    explicit ArchiveCleanupToolWindow(const QString &name, QWidget *parent = nullptr);

    // Child of the main window (or none), framed in its centre, in front.
    void showAbove(QWidget *mainWindow);
    // A spinner: a busy bar shown while it runs.
    static void setSpinning(QProgressBar *spinner, bool spinning);

signals:
    // windowWillClose: the window is closing, by the user or by the code.
    void windowWillClose(ArchiveCleanupToolWindow *window);

protected:
    void closeEvent(QCloseEvent *event) override;
    static QProgressBar *newSpinner(const QString &name, QWidget *parent);
    static QLabel *newLabel(const QString &name, const QString &text, QWidget *parent);
};
