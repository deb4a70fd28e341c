#pragma once

#include <QString>
#include <QtGlobal>

// Where the build tree's stand-in programs and resources are. A test program
// that runs as another account where the build tree cannot be reached is
// given copies of both through the environment.
inline QString testStandInsDir()
{
    const QString moved = qEnvironmentVariable("ORVANE_TEST_STANDINS_DIR");
    return moved.isEmpty() ? QStringLiteral(ORVANE_STANDINS_DIR) : moved;
}

inline QString testResourcesDir()
{
    const QString moved = qEnvironmentVariable("ORVANE_TEST_RESOURCES_DIR");
    return moved.isEmpty() ? QStringLiteral(ORVANE_BUILD_RESOURCES_DIR) : moved;
}
