#pragma once

#include <QVariantList>

// A "FullDiskAccessCheck" message read by key from its second value:
// whether the daemon has full disk access. A missing or ill-typed flag is
// traced and read as no access, so the window that asks for it shows.
struct FullDiskAccessCheck {
    bool daemonHasAccess = false;

    static FullDiskAccessCheck read(const QVariantList &message);
};
