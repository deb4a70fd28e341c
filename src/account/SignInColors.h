#pragma once

#include <QColor>

// The colours of the sign-in surfaces. Before 10.14 the system gave fixed
// values; from 10.14 on they come from the application's named colours.
namespace SignInColors {

enum class Role {
    PrimaryButton,
    PrimaryButtonPressed,
    ResendButton,
    ResendButtonPressed,
    LinkTitle,
    CreateAccount,
    BottomBox,
    HeaderBox,
    WindowBackground,
    TextButtonAtLoad,
    SSOTitle,
    CancelPressed,
    PanelBorder,
    PanelBackground,
    DisabledInfo,
};

QColor color(Role role);
// Whether the named colours apply (10.14 and later).
bool usesNamedColors();

} // namespace SignInColors
