#pragma once

#include "backupset/SourceListNode.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// The rows of the exclusion settings view and every rule about them, without
// a display: the full-path rows (system paths, profile paths, the user's
// paths) and the pattern rows, adding, renaming, removing and switching
// rows, which controls may act, and the administrator lock of the pattern
// pane. A row index of -1 means no selection.
class ExclusionRows {
public:
    struct Notice {
        QString object;
        QVariantMap userInfo;
    };

    ExclusionRows();

    QList<SourceListNode> &mExcludeFileDataSource() { return mFullPath; }
    const QList<SourceListNode> &mExcludeFileDataSource() const { return mFullPath; }
    QList<SourceListNode> &partialExcludeTagValueArr() { return mPatterns; }
    const QList<SourceListNode> &partialExcludeTagValueArr() const { return mPatterns; }

    QStringList mDefaultExcludeFilesArray() const { return mSystem; }
    QStringList mDefaultUserProfileExcludeFilesArray() const { return mProfile; }
    QStringList mPartialExludeFilesArray() const { return mDefaultPatterns; }
    void populateProfileSpecificDefaultExcludeArrary();

    bool shouldLockPartialExcludeChanges() const { return mLocked; }
    void setShouldLockPartialExcludeChanges(bool locked) { mLocked = locked; }

    // --- Full-path rows ---
    bool isSystemRow(int row) const;
    bool isProfileRow(int row) const;
    // Remove (button, menu item, Delete key) acts on a selected row that is
    // neither a system nor a profile path.
    bool canRemoveFullPath(int row) const;
    // The check box of a system row is fixed while system files are excluded.
    bool isStateEnabled(int row) const;
    // Each path switches on the row of the same path (the same text: names
    // that differ by case are two files here) or is appended; then folders
    // go first.
    void addToExclusionList(const QStringList &paths);
    // The notice for the trees, or nothing without a removable row.
    std::optional<Notice> removeFullPath(int row);
    // Flips the row; the notice tells the trees which way.
    std::optional<Notice> toggleFullPath(int row);
    void sortFullPathRows();

    // --- Pattern rows ---
    bool isDefaultPattern(int row) const;
    bool canAddPattern() const { return !mLocked; }
    bool canRemovePattern(int row) const;
    // A pattern's name cell can be edited unless it is a default pattern or
    // the lock is on; its check box unless the lock is on.
    bool isPatternNameEditable(int row) const;
    bool isPatternStateEnabled() const { return !mLocked; }
    // The "New Item" row (appended when there is none); its index.
    int addPartialPath();
    // Takes the new name unless it is blank or another row's name; false when
    // the row kept its old name.
    bool renamePattern(int row, const QVariant &value);
    bool removePattern(int row);
    bool togglePattern(int row);
    // The escaped names of the patterns that are on, in row order.
    QStringList partialExcludeSet() const;
    Notice partialExcludeSetNotice() const;

    static QString newItemName();

private:
    bool validFullPath(int row) const { return row >= 0 && row < mFullPath.size(); }
    bool validPattern(int row) const { return row >= 0 && row < mPatterns.size(); }

    QList<SourceListNode> mFullPath;
    QList<SourceListNode> mPatterns;
    QStringList mSystem;
    QStringList mProfile;
    QStringList mDefaultPatterns;
    bool mLocked = false;
};
