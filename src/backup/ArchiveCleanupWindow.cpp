/*
 * Builds the cleanup window in its constructor: settings in a grid, then the link, the spinner,
 * and a bottom row with the progress label and the button. The controls are public and carry no
 * behaviour here; code outside connects and fills them. As children of the window they are deleted
 * with it.
 */
#include "backup/ArchiveCleanupWindow.h"

#include "foundation/config/HCLocalizedString.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

QSpinBox *stepper(const QString &name, int maximum, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(name);
    // QSpinBox clamps values set from code too: with a maximum of 365, 500 becomes 365 and 0
    // becomes 1.
    box->setRange(1, maximum);
    return box;
}

} // namespace

ArchiveCleanupWindow::ArchiveCleanupWindow(QWidget *parent)
    : ArchiveCleanupToolWindow(QStringLiteral("otlSyncMsgWindow"), parent)
{
    setWindowTitle(HCLocalizedString(QStringLiteral("Archive Cleanup")));
    auto *intro = newLabel(QStringLiteral("introLabel"),
                           HCLocalizedString(QStringLiteral("Archive cleanup deletes from your account the backed-up "
                                                            "files that no longer exist on this computer.")),
                           this);
    automaticSyncButtonForZarn = new QCheckBox(HCLocalizedString(QStringLiteral("Automatic cleanup")), this);
    automaticSyncButtonForZarn->setObjectName(QStringLiteral("automaticSyncButtonForZarn"));
    numberOfDayStepper = stepper(QStringLiteral("numberOfDayStepper"), 365, this);
    percentageOfFilesStepper = stepper(QStringLiteral("percentageOfFilesStepper"), 100, this);
    periodicCleanupLock = newLabel(QStringLiteral("periodicCleanupLock"), QStringLiteral("\U0001F512"), this);
    // Hidden explicitly, so showing the window does not reveal it; it has to be shown by a call of
    // its own.
    periodicCleanupLock->hide();
    knowMoreLink = newLabel(QStringLiteral("knowMoreLink"), QString(), this);
    // Lets the text set later carry link markup; until then the label is empty.
    knowMoreLink->setTextFormat(Qt::RichText);
    mCleanupNowButton = new SwatchButton(HCLocalizedString(QStringLiteral("Cleanup Now")), this);
    mCleanupNowButton->setObjectName(QStringLiteral("mCleanupNowButton"));
    otlPrepareSyncList = newLabel(QStringLiteral("otlPrepareSyncList"),
                                  HCLocalizedString(QStringLiteral("Preparing file list...")), this);
    otlPrepareSyncList->hide();
    preparingFileListIndicator = newSpinner(QStringLiteral("preparingFileListIndicator"), this);

    auto *automatic = new QGridLayout;
    // The check box spans columns 0 to 2, which leaves column 3 for the lock. The number boxes
    // below span columns 1 and 2.
    automatic->addWidget(automaticSyncButtonForZarn, 0, 0, 1, 3);
    automatic->addWidget(periodicCleanupLock, 0, 3);
    // Each row's label names its number box, which shows the number once.
    const struct {
        const char *title;
        QSpinBox *box;
    } rows[] = {{"Clean up every (days)", numberOfDayStepper}, {"Up to (% of files)", percentageOfFilesStepper}};
    // Row 0 holds the check box, so the days land in row 1 and the percentage in row 2.
    int row = 1;
    for (const auto &entry : rows) {
        const QString title = HCLocalizedString(QString::fromLatin1(entry.title));
        auto *label = new QLabel(title, this);
        label->setBuddy(entry.box);
        // The label is a separate widget, so the box needs the title as its own name for screen
        // readers.
        entry.box->setAccessibleName(title);
        automatic->addWidget(label, row, 0);
        automatic->addWidget(entry.box, row, 1, 1, 2, Qt::AlignLeft);
        ++row;
    }
    auto *buttons = new QHBoxLayout;
    // The stretch of 1 gives the spare width to the label and keeps the button at its natural
    // size.
    buttons->addWidget(otlPrepareSyncList, 1);
    buttons->addWidget(mCleanupNowButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(automatic);
    layout->addWidget(knowMoreLink);
    layout->addWidget(preparingFileListIndicator);
    layout->addLayout(buttons);
    setMinimumWidth(440);
}

// Leaves the check box alone, so turning automatic cleanup off does not block turning it on again.
void ArchiveCleanupWindow::setAutomaticControlsEnabled(bool enabled)
{
    for (QSpinBox *control : {numberOfDayStepper, percentageOfFilesStepper})
        control->setEnabled(enabled);
}
