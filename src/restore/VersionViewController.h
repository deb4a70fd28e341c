#pragma once

#include "ui/OVViewController.h"

// The version table of a file.
class VersionViewController : public OVViewController {
    Q_OBJECT
public:
    explicit VersionViewController(QObject *parent = nullptr)
        : OVViewController(QStringLiteral("VersionView"), parent) {}

    void setIsDedupTrash(bool value) { mIsDedupTrash = value; }
    bool isDedupTrash() const { return mIsDedupTrash; }

private:
    bool mIsDedupTrash = false;
};
