// The search view's look: the Restore Now button's fills, the buttons'
// images and the background, from the application's named colours.

#include "restore/SearchViewController.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/widgets/HCUtilityStyling.h"
#include "ui/SwatchButton.h"
#include "ui/ViewLook.h"

#include <QPushButton>

QColor SearchViewController::backgroundColor(bool dark)
{
    // The dark grey is 0.106 of full scale in each channel, about 27 of 255.
    return dark ? QColor::fromRgbF(0.106f, 0.106f, 0.106f) : QColor(Qt::white);
}

void SearchViewController::watchAppearing(QWidget *view)
{
    mShowWatch = ViewLook::watchShowing(view, [this] { viewWillAppear(); });
}

void SearchViewController::viewWillAppear()
{
    // Runs on every call, so a theme change also enables the share button again.
    mSearchShareButton()->setEnabled(true);
    QPushButton *restore = mRestoreButton();
    ViewLook::title(restore, HCLocalizedString(QStringLiteral("Restore Now")), QFont().family(), 14, Qt::white);
    ViewLook::primarySwatches(qobject_cast<SwatchButton *>(restore));
    ViewLook::setImage(mBackButton(), QStringLiteral("trash_bck_arrow"));
    ViewLook::setImage(mSearchShareButton(), QStringLiteral("share_icon_light"));
    ViewLook::setImage(mSearchDeleteButton(), QStringLiteral("delete_icon"));
    // The mode is read at the moment of the call and not kept, so a switch of theme shows only
    // once this method has run again.
    ViewLook::fill(view(), backgroundColor(HCUtilityStyling::systemAppearanceIsDarkMode()));
}

void SearchViewController::themeChanged()
{
    // There may be no view yet, hence the test. update() only schedules the repaint, so the paint
    // comes after viewWillAppear below has set the new colours.
    if (QWidget *shown = view())
        shown->update();
    viewWillAppear();
}
