#pragma once

#include <QString>

#include <functional>

namespace platform {

// The system's list of programs allowed to read every file of the user.
// This system keeps no such list: opening it opens nothing and answers why,
// for the caller's trace. Tests put their own opener.
class PrivacyAccess {
public:
    // The settings pane and its list ("Privacy_AllFiles").
    using Opener = std::function<bool(const QString &pane, const QString &list, QString *why)>;

    static bool openFullDiskAccessList(QString *why = nullptr);
    // Null restores the system's own.
    static void setOpener(Opener opener);
};

} // namespace platform
