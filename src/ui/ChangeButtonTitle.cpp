/*
 * Restyles a button through one styling helper, in white, and puts back the tool tip that was read
 * before the call. One function sets the title, font and swatches anew; the other passes the
 * button's own text, font family and size back in with a new alignment. A null button is left
 * alone.
 */
#include "ui/ChangeButtonTitle.h"

#include "ui/SwatchButton.h"
#include "foundation/widgets/HCUtilityStyling.h"
#include "ui/OVNamedColors.h"

#include <QAbstractButton>
#include <QCoreApplication>

namespace ChangeButtonTitle {

void changeToUnLockButton(QAbstractButton *button)
{
    if (!button)
        return;
    // Styling the title replaces the tool tip; the caller set the right one.
    const QString tip = button->toolTip();
    HCUtilityStyling::setButtonTitleColorFontNameSizeAlignmentLength(
        button, QCoreApplication::translate("OVMainController", "Change..."), Qt::white, QStringLiteral("HelveticaNeue"),
        13, Qt::AlignCenter, 30);
    button->setToolTip(tip);
    // Other kinds of button get the title alone, as the cast gives null for them.
    if (auto *swatch = qobject_cast<SwatchButton *>(button))
        swatch->setSwatches(OVNamedColors::color(QStringLiteral("ChangeButtonColor")),
                            OVNamedColors::color(QStringLiteral("ChangeButtonsAlternateBGC")));
}

void setChangeBtnTitleAlignment(Qt::Alignment alignment, QAbstractButton *button)
{
    if (!button)
        return;
    const QString tip = button->toolTip();
    const QFont font = button->font();
    HCUtilityStyling::setButtonTitleColorFontNameSizeAlignmentLength(button, button->text(), Qt::white, font.family(),
                                                                   font.pointSizeF(), alignment, 30);
    button->setToolTip(tip);
}

} // namespace ChangeButtonTitle
