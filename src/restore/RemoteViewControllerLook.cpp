// The restore tab's look: button titles, fills and the view's colours, from
// the application's named colours (the look is always the light one).

#include "restore/RemoteViewController.h"

#include "restore/RemoteViewControllerControls.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/widgets/HCUtilityStyling.h"
#include "ui/BackupSummaryPanel.h"
#include "ui/OVNamedColors.h"
#include "ui/SwatchButton.h"
#include "ui/ViewLook.h"

#include <QPalette>
#include <QRegularExpression>

namespace {

using ViewLook::fill;
using ViewLook::named;

void title(QAbstractButton *button, const char *text, const QString &font, double size, const QColor &colour)
{
    ViewLook::title(button, HCLocalizedString(QString::fromLatin1(text)), font, size, colour);
}

} // namespace

void RemoteViewController::watchViewAppearing(QWidget *view)
{
    // Each time the tab's view shows, its look is applied again.
    mShowWatch = ViewLook::watchShowing(view, [this] { viewWillAppear(); });
}

void RemoteViewController::viewWillAppear()
{
    ensureControls();
    HCUtilityStyling::systemAppearanceIsDarkMode();
    fill(view(), Qt::white);
    fill(mControls->mSplitView, named("WindowBackgroundColor"));
    if (mSummaryPanel)
        fill(mSummaryPanel, named("WindowBackgroundColor"));
    mControls->mImgViewRefreshGuide->setProperty("imageName", QStringLiteral("ove_refresh_tooltip"));
    setupButtons();
}

void RemoteViewController::themeChanged()
{
    viewWillAppear();
    if (mProgressViewController)
        mProgressViewController->themeChanged();
}

void RemoteViewController::setupButtons()
{
    // Also part of the view's own loading, when the controls are there.
    if (!mControls)
        ensureControls();
    const QColor primary = named("PrimaryButtonsColor");
    const QColor pressed = named("PrimaryAlternateButtonsColor");
    const QString system = QFont().family();
    title(mControls->snapShotForDedup, "View Snapshots", QStringLiteral("HelveticaNeue-Bold"), 13, primary);
    title(mControls->backButton, "Snapshots", QStringLiteral("Helvetica-Bold"), 13, named("HeaderTitleColor"));
    title(mControls->changeDateBtn, "Change Date", QStringLiteral("Helvetica-Bold"), 13, primary);
    title(mControls->mViewTrashButton, "View Trash", QStringLiteral("HelveticaNeue-Bold"), 13, primary);
    title(mControls->mRestoreButton, "Restore Now", system, 14, Qt::white);
    ViewLook::primarySwatches(qobject_cast<SwatchButton *>(mControls->mRestoreButton));
    ViewLook::setImage(mControls->mShareFileBUtton, QStringLiteral("share_icon_light"));
    ViewLook::setImage(mControls->mDeleteFileFromServerButton, QStringLiteral("delete_icon"));
    mControls->mRefreshButton->setProperty("imageName", QStringLiteral("refresh_icon"));
    // The snapshot buttons are filled with the primary colour: their titles
    // stay white, or they would vanish into the fill.
    changeFontColor();
    if (mSummaryPanel) {
        title(mSummaryPanel->CloseButton(), "Close", QStringLiteral("HelveticaNeue"), 14, Qt::white);
        mSummaryPanel->CloseButton()->setSwatches(primary, pressed, 4);
        for (SwatchButton *button : {mSummaryPanel->ViewLogButton(), mSummaryPanel->LocateButton()}) {
            if (!button)
                continue;
            title(button, button == mSummaryPanel->LocateButton() ? "Locate" : "View Log",
                  QStringLiteral("HelveticaNeue"), 14, primary);
            button->setSwatches(Qt::white, QColor(169, 214, 244), 4);
            button->setBorder(primary, 1);
        }
    }
}

// White titles on the snapshot buttons; they take the primary fill so that
// the titles stay readable on the light look.
void RemoteViewController::changeFontColor()
{
    if (!mControls)
        ensureControls();
    const QColor primary = named("PrimaryButtonsColor");
    const QColor pressed = named("PrimaryAlternateButtonsColor");
    for (QPushButton *button : {mControls->backButton, mControls->changeDateBtn, mControls->snapShotForDedup}) {
        auto *swatch = qobject_cast<SwatchButton *>(button);
        if (!swatch)
            continue;
        swatch->setTitleColor(Qt::white);
        swatch->setStyleSheet(swatch->styleSheet().replace(QRegularExpression(QStringLiteral("color: #[0-9a-fA-F]+;")),
                                                           QStringLiteral("color: #ffffff;")));
        swatch->setSwatches(primary, pressed);
    }
}
