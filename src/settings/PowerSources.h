#pragma once

#include <QString>

// The computer's power sources as the kernel lists them, one folder each
// with a "type" and, for a peripheral's own battery, a "scope" of "Device".
namespace PowerSources {

// The folder listed; tests give their own.
QString root();
void setRoot(const QString &folder);
// A battery or a UPS of the computer itself: a mains adapter alone or a
// mouse's battery is none.
bool hasBattery();

} // namespace PowerSources
