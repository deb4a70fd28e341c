#pragma once

#include "backupset/TreeViewNode.h"

#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// A tree controller's view of the exclusion store: the active user paths,
// the active profile paths and the escaped name patterns, and the rules by
// which a tree row counts as excluded. Load threads match against the two
// path lists while the main thread rebuilds or edits them, so each of those
// has its own lock; the pattern set is touched on the main thread only.
//
// Stored paths are real paths ("/" for the startup disk, "/Users/ann" on
// it, "<mount root>/Backup/x" on another volume); tree paths carry the
// startup volume path in front.
class ExclusionLists {
public:
    // Rebuilds from the account's entry of the store.
    void initializeUserExlusion(const QString &userName);
    void initializePartialExlusion(const QString &userName);
    void populateProfileSpecificDefaultExcludeArrary(const QString &userName);

    QStringList mUserSpecifiedExclusion() const;
    QStringList mDefaultUserProfileExcludeFilesArray() const;
    QSet<QString> mPartialExclusion() const { return mPatterns; }
    void SetUserSpecifiedExclusion(const QStringList &paths);
    void setPartialExclusion(const QSet<QString> &escapedPatterns) { mPatterns = escapedPatterns; }
    // Adds to the profile list when the path belongs there, else to the user
    // list; no duplicates.
    void addPath(const QString &storedPath);
    // Removes every copy from both lists.
    void removePath(const QString &storedPath);

    // The full-path rule for a tree row, in its order: the parent is
    // excluded; the path ends with a user entry; it is the startup disk and
    // the user list holds "/"; the same two tests on the profile list.
    bool isExcluded(const QString &fullPath, bool parentExcluded) const;
    bool isUserExcluded(const QString &fullPath) const;
    bool isProfileExcluded(const QString &fullPath) const;
    // The outline's per-row test: the stored path is in either list.
    bool listsContain(const QString &storedPath) const;
    // The name-pattern test: case folded, anywhere in the path.
    bool shouldExcludeFile(const QString &fullPath) const;
    // Recomputes the mark of every loaded descendant of an expanded node.
    void excludeNode(const TreeViewNodePtr &node) const;

    // A settings-view message: "Remove", "add" or the pattern set. A loaded
    // node is marked at once; the lists follow in every case.
    void ExlucdeFiles(const QString &object, const QVariantMap &userInfo, const TreeViewNodeMap &map);

    static bool isPartOfUserSpecificDefaultExclusion(const QString &storedPath);
    // Tree path -> stored path ("/" for the startup disk itself).
    static QString storedPath(const QString &treePath);
    // Stored path -> the key of the tree's path map.
    static QString nodeKey(const QString &storedPath);
    // Sets one item of the user list (isUserDefault NO) or the profile list
    // (YES) to the state. Nothing is written when the store cannot be read.
    static bool writeFilePathToExcludePreferences(const QString &userName, const QString &path, qint64 state,
                                                  bool isUserDefault, QString *error = nullptr);
    // Un-excluding: state 0 under the path in both lists, in one write.
    static bool writeUnexcluded(const QString &userName, const QString &path, QString *error = nullptr);
    static bool lockExcludeDetail();

private:
    static bool endsWithEntry(const QString &fullPath, const QStringList &entries);

    mutable QMutex mUserLock;
    mutable QMutex mProfileLock;
    QStringList mUser;
    QStringList mProfile;
    QSet<QString> mPatterns;
};
