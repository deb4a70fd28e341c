/*
 * Builds the widgets of the cleanup list window: an intro line, the text view and a bottom row
 * with status labels, spinner and delete button. The constructor leaves the list empty and
 * connects no signals, so filling the view and reacting to the button or a clicked link is up to
 * the code that uses the public members. That code also shows the two status labels, which start
 * hidden.
 */
#include "backup/CleanupListWindow.h"

#include "foundation/config/HCLocalizedString.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

CleanupListWindow::CleanupListWindow(QWidget *parent)
    : ArchiveCleanupToolWindow(QStringLiteral("otlSyncDeleteListWindow"), parent)
{
    setWindowTitle(HCLocalizedString(QStringLiteral("Archive Cleanup")));
    auto *intro = newLabel(QStringLiteral("introLabel"),
                           HCLocalizedString(QStringLiteral("These files no longer exist on this computer and will be "
                                                            "deleted from your account:")),
                           this);
    // The widgets are children of this window, so Qt deletes them with it and the public pointers
    // end there.
    otlSyncListforDelete = new QTextBrowser(this);
    otlSyncListforDelete->setObjectName(QStringLiteral("otlSyncListforDelete"));
    otlSyncListforDelete->setReadOnly(true);
    // Links are the view's to open: only the list file, never a page.
    otlSyncListforDelete->setOpenLinks(false);
    otlSyncListforDelete->setMinimumSize(480, 240);
    archiveCleanupDeleteButton = new QPushButton(HCLocalizedString(QStringLiteral("Delete")), this);
    archiveCleanupDeleteButton->setObjectName(QStringLiteral("archiveCleanupDeleteButton"));
    preparingText = newLabel(QStringLiteral("preparingText"), HCLocalizedString(QStringLiteral("Preparing...")), this);
    preparingText->hide();
    otlSyncDeleting = newLabel(QStringLiteral("otlSyncDeleting"), HCLocalizedString(QStringLiteral("Deleting...")), this);
    otlSyncDeleting->hide();
    mArchieveCleanUpIndicator = newSpinner(QStringLiteral("mArchieveCleanUpIndicator"), this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(preparingText);
    // A hidden label takes no room in the row.
    buttons->addWidget(otlSyncDeleting);
    buttons->addWidget(mArchieveCleanUpIndicator, 1);
    buttons->addWidget(archiveCleanupDeleteButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(otlSyncListforDelete, 1);
    layout->addLayout(buttons);
}
