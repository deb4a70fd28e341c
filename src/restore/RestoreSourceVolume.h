#pragma once

#include <QString>

// Whether the restore source's drive is gone: "<mount root>/<volume>" is
// missing. No volume (no drive chosen) counts as ejected, and so does a name
// that is not one path component, so that no other folder passes for it.
bool isRestoreSourceVolumeEjected(const QString &volume);
