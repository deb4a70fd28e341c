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
    mExclusionFilter.setLists(ZarnExclusionFilter::load(User::sharedUser()->UserName()));
    const QString logFolder =
        OVSupportFileManager::ovFileManager()->pathForApplicationFile(ApplicationFile::InteractiveBackupFolderPath);
    if (!logFolder.isEmpty())
        QDir().mkpath(logFolder);
    const QStringList result = mExclusionFilter.filter(paths);
    const QStringList skipped = mExclusionFilter.skipped();
    if (!skipped.isEmpty()) {
        HCLogger::logHalcoveSession(HCLocalizedString(QStringLiteral("Excluded files set form Backup:\n%@\n"))
                                        .replace(QLatin1String("%@"), skipped.join(QLatin1Char('\n'))));
        if (!isRestore)
            mExcludedFilesCount += static_cast<quint64>(skipped.size());
        mIsExcludedFromBackupSet = true;
    }
    return result;
}
