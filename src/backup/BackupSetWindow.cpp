/*
 * Lays out a dialog with a stretch above a row of status text, Cancel and Save, swaps that stretch
 * for the set's outline when one arrives, and shows itself modally without blocking the caller.
 */
#include "backup/BackupSetWindow.h"

#include <QHBoxLayout>

BackupSetWindow::BackupSetWindow(const QString &title, QWidget *parent)
    : QDialog(parent)
    , mColumn(new QVBoxLayout(this))
    , mPleaseWait(new QLabel(this))
    , mSave(new QPushButton(tr("Save"), this))
    , mCancel(new QPushButton(tr("Cancel"), this))
{
    setWindowTitle(title);
    mPleaseWait->setObjectName(QStringLiteral("pleaseWait"));
    mPleaseWait->setTextFormat(Qt::PlainText);
    mPleaseWait->setWordWrap(true);
    mSave->setObjectName(QStringLiteral("SaveButton"));
    mCancel->setObjectName(QStringLiteral("CancelButton"));
    mSave->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(mPleaseWait, 1);
    buttons->addWidget(mCancel);
    buttons->addWidget(mSave);
    mColumn->addStretch(1);
    mColumn->addLayout(buttons);
    resize(640, 480);
}

void BackupSetWindow::setOutline(QWidget *outline)
{
    // A second outline is ignored and keeps the parent it had.
    if (mOutline || !outline)
        return;
    mOutline = outline;
    outline->setParent(this);
    // In place of the stretch kept for a window without a tree.
    delete mColumn->takeAt(0);
    mColumn->insertWidget(0, outline, 1);
}

void BackupSetWindow::runModalSession()
{
    // Qt applies a modality change only at the next show, so it is set first.
    setWindowModality(Qt::ApplicationModal);
    show();
    raise();
    activateWindow();
}
