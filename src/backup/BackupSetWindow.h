#pragma once

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// A backup-set window: the tree of the set, a status text ("pleaseWait"),
// Save and Cancel. It runs application-modal; finished() ends the session,
// whatever closed it.
class BackupSetWindow : public QDialog {
    Q_OBJECT
public:
    explicit BackupSetWindow(const QString &title, QWidget *parent = nullptr);

    // Puts the tree's outline above the buttons; once.
    void setOutline(QWidget *outline);
    QWidget *outline() const { return mOutline; }
    QLabel *pleaseWait() const { return mPleaseWait; }
    QPushButton *SaveButton() const { return mSave; }
    QPushButton *CancelButton() const { return mCancel; }
    // Shows the window as a modal session of the application.
    void runModalSession();

private:
    QVBoxLayout *mColumn;
    QWidget *mOutline = nullptr;
    QLabel *mPleaseWait;
    QPushButton *mSave;
    QPushButton *mCancel;
};
