/*
 * Passes a batch of paths through the run's exclusion filter and records that something was left
 * out.
 */
#include "engines/ZarnBackupManager.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/log/HCLogger.h"

#include <QDir>
#include <QFileInfo>

QStringList ZarnBackupManager::getBackupSetAfterFiltration(const QStringList &paths)
{
    const QStringList result = mExclusionFilter.filterBatch(paths);
    const QStringList skipped = mExclusionFilter.skipped();
    if (!skipped.isEmpty()) {
        // Only a backup counts the excluded files; the flag below is set for a restore too.
        if (!isRestore)
            mExcludedFilesCount += static_cast<quint64>(skipped.size());
        mIsExcludedFromBackupSet = true;
    }
    return result;
}
