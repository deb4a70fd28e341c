#pragma once

#include "backupset/ExclusionRows.h"

#include <QList>
#include <QString>
#include <QVariantMap>

// The store side of the exclusion settings view: preparing the account's
// entry (seeding the defaults, taking over exclusion data kept elsewhere),
// the rows loaded from it and the rows written back. No display; every
// writer leaves a store that cannot be parsed untouched and says why.
class ExclusionPreferences {
public:
    struct FullPathRows {
        QList<SourceListNode> rows;
        bool excludeHidden = true;
    };

    // Seeds the default and profile lists where missing and writes the store
    // (always, so that a new account's store exists afterwards).
    static bool fetchPreferenceValuesFromFile(const QString &userName, QString *error = nullptr);
    // The account's entry of the store with the profile paths moved out of
    // the user list into a profile list of their own; nothing is written.
    static QVariantMap removeProfileUserDefaultExcludeFromUserExcludeList(const QVariantMap &store,
                                                                          const QString &userName);
    static void checkAndUpdateForDefaultExcludeFiles(QVariantMap &list);

    // The full-path rows (folders first) and the hidden-files check box. A
    // hidden-files flag left at the top of the store moves into the entry.
    static FullPathRows loadExcludePreference(const QString &userName, bool isZarnUser, QString *error = nullptr);
    static QList<SourceListNode> loadPartialExcludePreference(const QString &userName, bool isZarnUser);
    // Replaces the four lists and the hidden-files flag of the entry by the
    // rows; items without a row are dropped.
    static bool saveExcludePreference(const QString &userName, const ExclusionRows &rows, bool excludeHidden,
                                      QString *error = nullptr);

private:
    // The legacy preferences while a legacy account's settings have not been
    // taken over, else the store.
    static QVariantMap source(const QString &userName, bool isZarnUser, bool *isStore);
};
