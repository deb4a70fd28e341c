/*
 * Holds the rows of the exclusion settings in memory, full paths in one list and name patterns in
 * another, and decides which of them may be switched, renamed or removed. Built-in rows are
 * recognised by comparing names with the default lists loaded at construction. An edit changes
 * only these rows; what the trees must hear is returned as a notice for the caller to pass on, and
 * ExclusionPreferences reads the rows when saving.
 */
#include "backupset/ExclusionRows.h"

#include "backupset/ExclusionDefaults.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/core/TextExtensions.h"
#include "platform/FileNames.h"

#include <QFileInfo>

#include <algorithm>

ExclusionRows::ExclusionRows()
    : mSystem(ExclusionDefaults::systemList()), mDefaultPatterns(ExclusionDefaults::patterns())
{
    populateProfileSpecificDefaultExcludeArrary();
}

void ExclusionRows::populateProfileSpecificDefaultExcludeArrary()
{
    mProfile = ExclusionDefaults::profileList();
}

bool ExclusionRows::isSystemRow(int row) const
{
    return validFullPath(row) && mSystem.contains(mFullPath.at(row).name());
}

bool ExclusionRows::isProfileRow(int row) const
{
    return validFullPath(row) && mProfile.contains(mFullPath.at(row).name());
}

bool ExclusionRows::canRemoveFullPath(int row) const
{
    return validFullPath(row) && !isSystemRow(row) && !isProfileRow(row);
}

bool ExclusionRows::isStateEnabled(int row) const
{
    // A row out of range is no system row and so counts as enabled here, which is why
    // toggleFullPath checks the range itself.
    return !(isSystemRow(row) && HCUtility::shouldExcludeSystemFiles());
}

void ExclusionRows::addToExclusionList(const QStringList &paths)
{
    for (const QString &path : paths) {
        const auto found = std::find_if(mFullPath.begin(), mFullPath.end(), [&](const SourceListNode &row) {
            // A path already listed is switched on instead of added twice, with samePath deciding
            // what is equal. The sort afterwards can move rows, so row numbers held from before
            // may no longer fit.
            return platform::FileNames::samePath(row.name(), path);
        });
        if (found != mFullPath.end())
            found->setState(1);
        else
            mFullPath.append(SourceListNode(path, 1, !QFileInfo(path).isDir()));
    }
    sortFullPathRows();
}

std::optional<ExclusionRows::Notice> ExclusionRows::removeFullPath(int row)
{
    if (!canRemoveFullPath(row))
        return std::nullopt;
    const QString name = mFullPath.takeAt(row).name();
    return Notice{QStringLiteral("Remove"), {{QStringLiteral("Remove"), name}}};
}

std::optional<ExclusionRows::Notice> ExclusionRows::toggleFullPath(int row)
{
    if (!validFullPath(row) || !isStateEnabled(row))
        return std::nullopt;
    SourceListNode &node = mFullPath[row];
    const bool wasOn = node.state() != 0;
    node.setState(wasOn ? 0 : 1);
    if (wasOn)
        return Notice{QStringLiteral("Remove"), {{QStringLiteral("Remove"), node.name()}}};
    // ExclusionLists::ExlucdeFiles reads a list under "add" but a single string under "Remove", so
    // the two notices differ in shape.
    return Notice{QStringLiteral("add"), {{QStringLiteral("add"), QVariantList{node.name()}}}};
}

void ExclusionRows::sortFullPathRows()
{
    std::stable_sort(mFullPath.begin(), mFullPath.end(),
                     [](const SourceListNode &a, const SourceListNode &b) { return a.compare(b) < 0; });
}

bool ExclusionRows::isDefaultPattern(int row) const
{
    return validPattern(row) && mDefaultPatterns.contains(mPatterns.at(row).name());
}

bool ExclusionRows::canRemovePattern(int row) const
{
    return validPattern(row) && !isDefaultPattern(row) && !mLocked;
}

bool ExclusionRows::isPatternNameEditable(int row) const
{
    return validPattern(row) && !isDefaultPattern(row) && !mLocked;
}

QString ExclusionRows::newItemName()
{
    return HCLocalizedString(QStringLiteral("New Item"));
}

int ExclusionRows::addPartialPath()
{
    const QString name = newItemName();
    // A row still bearing the new-item name is reused, since patterns are saved as map keys and
    // two equal names would collapse into one.
    for (int i = 0; i < mPatterns.size(); ++i) {
        if (mPatterns.at(i).name() == name)
            return i;
    }
    mPatterns.append(SourceListNode(name, 1));
    return int(mPatterns.size() - 1);
}

bool ExclusionRows::renamePattern(int row, const QVariant &value)
{
    if (!isPatternNameEditable(row) || !value.isValid() || value.isNull())
        return false;
    const QString name = value.toString();
    if (name.trimmed().isEmpty())
        return false;
    // The row itself takes part in the search, so a rename to its present name also returns false
    // and changes nothing. Blanks were trimmed only for the emptiness test; the stored name keeps
    // them.
    const bool taken = std::any_of(mPatterns.cbegin(), mPatterns.cend(),
                                   [&](const SourceListNode &other) { return other.name() == name; });
    if (taken)
        return false;
    mPatterns[row].setName(name);
    return true;
}

bool ExclusionRows::removePattern(int row)
{
    if (!canRemovePattern(row))
        return false;
    mPatterns.removeAt(row);
    return true;
}

bool ExclusionRows::togglePattern(int row)
{
    if (!validPattern(row) || mLocked)
        return false;
    mPatterns[row].setState(mPatterns.at(row).state() != 0 ? 0 : 1);
    return true;
}

QStringList ExclusionRows::partialExcludeSet() const
{
    QStringList set;
    for (const SourceListNode &row : mPatterns) {
        // Rows that are off or have no name are left out. The rest are escaped just as
        // ExclusionLists does when loading from the store, so both ways yield patterns in the same
        // form.
        if (row.state() != 0 && !row.name().isEmpty())
            set.append(TextExtensions::escapedPattern(row.name()));
    }
    return set;
}

ExclusionRows::Notice ExclusionRows::partialExcludeSetNotice() const
{
    // The whole set is sent each time, because the receiver replaces its patterns; an empty set
    // clears them.
    const QStringList set = partialExcludeSet();
    return {QStringLiteral("PartialExcludeSet"),
            {{QStringLiteral("PartialExcludeSet"), QVariantList(set.cbegin(), set.cend())}}};
}
