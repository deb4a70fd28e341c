/*
 * Builds a dialog with a logo, a description and a column of buttons. It only creates and arranges
 * them: the description text, the logo image and the click handlers have to come from code that
 * reaches the widgets through the accessors. The widgets are children of the dialog and are
 * deleted with it.
 */
#include "backup/FullDiskAccessWindow.h"

#include "ui/DragButton.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

FullDiskAccessWindow::FullDiskAccessWindow(QWidget *parent)
    : QDialog(parent)
    , mLogo(new QLabel(this))
    , mDescription(new QLabel(this))
    , mDrag(new DragButton(this))
    , mOpenSettings(new QPushButton(tr("Show Folder in File Manager"), this))
    , mLearnMore(new QPushButton(tr("Learn more"), this))
    , mSkip(new QPushButton(tr("Skip"), this))
{
    setObjectName(QStringLiteral("fullDiskAccessWindow"));
    setWindowTitle(tr("Full Disk Access"));
    mLogo->setObjectName(QStringLiteral("headerAppLogoImageView"));
    mDescription->setObjectName(QStringLiteral("descriptionTextField"));
    mDrag->setObjectName(QStringLiteral("dragBtn"));
    mOpenSettings->setObjectName(QStringLiteral("openSecurityAndPrivacyBtn"));
    mLearnMore->setObjectName(QStringLiteral("learnMoreFullDiskAccessBtn"));
    mSkip->setObjectName(QStringLiteral("skipFullDisakAccessBtn"));
    mLearnMore->setFlat(true);
    mSkip->setFlat(true);
    mDrag->setFixedSize(96, 96);
    mDrag->setIconSize(QSize(80, 80));
    // There is no list here to drag the application into, and the page
    // behind "Learn more" is about another system: neither is shown.
    mDrag->setVisible(false);
    mLearnMore->setVisible(false);
    mDescription->setWordWrap(true);
    mDescription->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Hidden widgets are added as well, but a box layout gives them no room, so the last row shows
    // only the stretch and Skip after it.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(32, 24, 32, 24);
    column->setSpacing(16);
    column->addWidget(mLogo, 0, Qt::AlignHCenter);
    column->addWidget(mDescription);
    column->addWidget(mDrag, 0, Qt::AlignHCenter);
    column->addWidget(mOpenSettings, 0, Qt::AlignHCenter);
    // Has no parent until addLayout() below hands it to the column, which then owns it.
    auto *links = new QHBoxLayout;
    links->addWidget(mLearnMore);
    links->addStretch();
    links->addWidget(mSkip);
    column->addLayout(links);
    setMinimumWidth(460);
}
