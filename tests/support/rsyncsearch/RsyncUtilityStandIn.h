#pragma once

#include <QStringList>

// Plays the rsync-flavoured transfer utility for one run (see
// RsyncUtilityStandIn.cpp); answers the exit code.
int playRsyncUtility(const QStringList &arguments);
