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

    // The table's selected version row; none: -1.
    int selectedVersionRow() const { return mSelectedVersionRow; }
    void setSelectedVersionRow(int row) { mSelectedVersionRow = row; }
    bool hasSelectedVersion() const { return mSelectedVersionRow >= 0; }
    // Restores the selected version instead of the restore set; the
    // version table builds its restore (announced until then).
    virtual void performVersionRestore() { emit versionRestoreAsked(QStringLiteral("performVersionRestore")); }
    // Builds and sends the file-version restore the restore view hands it.
    virtual void startFileVersionRestore() { emit versionRestoreAsked(QStringLiteral("startFileVersionRestore")); }

signals:
    void versionRestoreAsked(const QString &member);

private:
    int mSelectedVersionRow = -1;
    bool mIsDedupTrash = false;
};
