/*
 * Finds the colour for a sign-in role by walking one constant table from the top and stopping at
 * the first row that matches. A named row is answered by the application's named colours when
 * usesNamedColors() holds and by its fixed value otherwise. Nothing is kept between calls, so a
 * lookup asks for the system version and the named colour afresh.
 */
#include "account/SignInColors.h"

#include "foundation/system/HCUtilityProcesses.h"
#include "ui/OVNamedColors.h"

#include <QString>

namespace SignInColors {

namespace {

struct Entry {
    Role role;
    const char *name; // none: the fixed value on every version
    QColor fixed;
};

// A role added to the enum needs a row here, or color() falls through to black.
const Entry kTable[] = {
    {Role::PrimaryButton, "PrimaryButtonsColor", QColor(0, 113, 188)},
    {Role::PrimaryButtonPressed, "PrimaryAlternateButtonsColor", QColor(0, 73, 122)},
    {Role::ResendButton, "TwoStepRedBoxColor", QColor(206, 74, 74)},
    {Role::ResendButtonPressed, "TwoStepAlternateRedBoxColor", QColor(163, 55, 55)},
    {Role::LinkTitle, "ColoredFont", QColor(0, 113, 188)},
    {Role::CreateAccount, "PrimaryButtonsColor", QColor(0, 113, 188)},
    {Role::BottomBox, "BottomBoxColor", QColor(234, 240, 244)},
    {Role::HeaderBox, "HeaderBoxColor", QColor(234, 240, 244)},
    {Role::WindowBackground, "WindowBackgroundColor", QColor(Qt::white)},
    {Role::TextButtonAtLoad, nullptr, QColor(39, 108, 186)},
    {Role::SSOTitle, nullptr, QColor(70, 70, 70)},
    {Role::CancelPressed, nullptr, QColor(169, 214, 244)},
    {Role::PanelBorder, nullptr, QColor(187, 202, 211)},
    {Role::PanelBackground, nullptr, QColor::fromRgbF(0.97f, 0.99f, 0.99f)},
    {Role::DisabledInfo, nullptr, QColor(190, 190, 190)},
};

} // namespace

bool usesNamedColors()
{
    return HCUtility::isMojaveOrLaterOS();
}

QColor color(Role role)
{
    for (const Entry &entry : kTable) {
        if (entry.role != role)
            continue;
        // The name is tested first because some rows have none: PanelBorder gives 187, 202, 211
        // whatever the system version.
        if (entry.name && usesNamedColors())
            return OVNamedColors::color(QString::fromLatin1(entry.name));
        return entry.fixed;
    }
    return QColor(Qt::black);
}

} // namespace SignInColors
