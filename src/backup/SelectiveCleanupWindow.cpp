/*
 * Builds the selective cleanup dialog: an introduction, a field for the limit, a progress
 * indicator and a row with the start button. The labels and the indicator come from helpers of the
 * base class, and all but the introduction are kept in public members, through which other code
 * fills in the limit and drives the run.
 */
#include "backup/SelectiveCleanupWindow.h"

#include "foundation/config/HCLocalizedString.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

SelectiveCleanupWindow::SelectiveCleanupWindow(QWidget *parent)
    : ArchiveCleanupToolWindow(QStringLiteral("mselectiveARC"), parent)
{
    setWindowTitle(HCLocalizedString(QStringLiteral("Archive Cleanup")));
    auto *intro = newLabel(QStringLiteral("introLabel"),
                           HCLocalizedString(QStringLiteral("Deletes from your account the files of the selected "
                                                            "items that no longer exist on this computer, unless "
                                                            "they are more than this share of the files:")),
                           this);
    // Starts empty: the share that the introduction refers to has to be set from outside.
    selectiveArchiveCleanupTextField = newLabel(QStringLiteral("selectiveArchiveCleanupTextField"), QString(), this);
    selectivecleanup = new SwatchButton(HCLocalizedString(QStringLiteral("Cleanup Now")), this);
    selectivecleanup->setObjectName(QStringLiteral("selectivecleanup"));
    otlPrepareSelSyncList = newLabel(QStringLiteral("otlPrepareSelSyncList"),
                                     HCLocalizedString(QStringLiteral("Preparing file list...")), this);
    // Takes no room in the row while hidden; once shown, its stretch of 1 gives it the spare
    // width.
    otlPrepareSelSyncList->hide();
    selectiveArchiveCleanupProgressInd = newSpinner(QStringLiteral("selectiveArchiveCleanupProgressInd"), this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(otlPrepareSelSyncList, 1);
    buttons->addWidget(selectivecleanup);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(selectiveArchiveCleanupTextField);
    layout->addWidget(selectiveArchiveCleanupProgressInd);
    layout->addLayout(buttons);
    setMinimumWidth(400);
}
