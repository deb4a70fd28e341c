// What the user sees of the account before any server call returns: the
// quota of the sign-in reply, the account button, and the local backup
// destination remembered from the last session (or chosen the first time).

#include "shell/OVMainController.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityMachine.h"
#include "localbackup/LocalBackupViewController.h"
#include "platform/AtomicFile.h"
#include "platform/MountRoot.h"
#include "shell/OVTabViewController.h"
#include "session/QuotaFigures.h"
#include "session/QuotaFile.h"
#include "session/ReadForRewrite.h"
#include "session/SessionValues.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>

#include <cmath>

namespace {

// The width the account button gives its title.
constexpr int kAccountTitleWidth = 160;
// From this length on the full name is also the tooltip.
constexpr int kAccountTooltipLength = 28;

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

QString applicationFile(int number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

// The level of the sign-in quota: 100 x used / total to the nearest whole number.
long roundedLevel(double used, double total)
{
    // Written as a negation so that a total that is not a number is caught together with zero and
    // negative ones. Without a usable total, any use counts as 100 and none as 0.
    if (!(total > 0))
        return used > 0 ? 100 : 0;
    // 512 of 2048 gives 25. Use above the quota is not cut off: 3000 of 2000 gives 150.
    const double level = std::round(100.0 * used / total);
    // Converting a double that does not fit into a long is undefined, so the value is limited
    // first; 1e9 fits even a 32-bit long. A result that is not finite counts as 100.
    return std::isfinite(level) ? long(std::clamp(level, -1e9, 1e9)) : 100;
}

QString computerFolderName()
{
    const QString machine = HCUtility::machineName();
    const QString folder = HCUtility::getRemoteFolderName(machine);
    return folder.isEmpty() ? machine : folder;
}

} // namespace

// Shows the quota in the tabs and passes it on as a record. The texts are made from bytes, the
// level and the record from megabytes. The record is passed on even when there are no tabs.
void OVMainController::showQuotaOfSignInReply()
{
    OVTabViewController *tabs = mTabViewControllerPtr;
    const double totalBytes = QuotaFigures::number(mUserDetails.value(QStringLiteral("OrvaneQuota")));
    const double usedBytes = QuotaFigures::number(mUserDetails.value(QStringLiteral("OrvaneQuotaUsed")));
    const double total = totalBytes / QuotaFigures::kBytesPerMB;
    const double used = usedBytes / QuotaFigures::kBytesPerMB;
    User *user = User::sharedUser();
    if (tabs) {
        tabs->setMTotalQuota(mUserDetails.value(QStringLiteral("OrvaneQuota")).toString());
        if (user->isZarnUser()) {
            // Only such an account sees its total and a percentage. A sub-account or a
            // "MobileOnly" plan gets the used space alone, or the calculating text while that is
            // 0.
            const bool plain = user->mAccountPlanType() != QLatin1String("MobileOnly") && !user->mIsSubAccount();
            QString text;
            if (used == 0) {
                text = plain ? TextFormat::fill(HCLocalizedString(QStringLiteral("Quota : %@")),
                                                {QuotaFigures::sizeText(totalBytes)})
                             : HCLocalizedString(QStringLiteral("Calculating Quota..."));
            } else {
                text = plain ? TextFormat::fill(HCLocalizedString(QStringLiteral("%@ of %@ used")),
                                                {QuotaFigures::sizeText(usedBytes), QuotaFigures::sizeText(totalBytes)})
                             : TextFormat::fill(HCLocalizedString(QStringLiteral("Used space: %@")),
                                                {QuotaFigures::sizeText(usedBytes)});
            }
            tabs->setQuotaText(text, text);
            if (plain)
                tabs->setQuotaPercentage(roundedLevel(used, total));
        }
    }
    const QVariantMap record{{QuotaFile::kTotal, QuotaFigures::lfText(total)}, {QuotaFile::kUsed, QuotaFigures::lfText(used)}};
    // The presence of the field decides, not its value: a reported use of 0 still takes the first
    // branch.
    if (mUserDetails.contains(QStringLiteral("OrvaneQuotaUsed")))
        updateQuotaDetails(record);
    else
        updateQuotaDetailsForRsync(record);
}

void OVMainController::setAccountButtonForSignIn()
{
    OVTabViewController *tabs = mTabViewControllerPtr;
    if (!tabs)
        return;
    // For a legacy account the name is taken from the reply and not from User.
    const QString name = User::sharedUser()->isZarnUser()
        ? User::sharedUser()->UserName()
        : mUserDetails.value(QStringLiteral("OrvaneUsername")).toString();
    QPushButton *button = tabs->mLoginButton();
    QPalette colours = button->palette();
    colours.setColor(QPalette::ButtonText, Qt::black);
    button->setPalette(colours);
    // Cut in the middle, so that both the start and the end of a long name stay readable. The
    // limit is in pixels and depends on the button's font.
    button->setText(QFontMetrics(button->font()).elidedText(name, Qt::ElideMiddle, kAccountTitleWidth));
    // This limit counts characters, independently of the cut above: a name of 27 gets no tooltip,
    // one of 28 does. The empty string removes the tooltip of an earlier account.
    button->setToolTip(name.size() >= kAccountTooltipLength ? name : QString());
}

// A test function, when set, answers in place of the file system.
bool OVMainController::isWritable(const QString &path) const
{
    if (mWritabilityTest)
        return mWritabilityTest(path);
    return QFileInfo(path).isWritable();
}

// Finds the destination, brings the views in line with it and then records it in the destination
// file and in the account's entry. Nothing is changed for a legacy account, or when no path or no
// plain volume name is found.
void OVMainController::restoreLocalBackupDestination()
{
    if (!User::sharedUser()->isZarnUser())
        return;
    LocalBackupViewController *local = mLocalBackupView;
    OVSupportFileManager *files = OVSupportFileManager::ovFileManager();
    const QString destinationFile = applicationFile(ApplicationFile::DestinationDrivePath);
    QString path;
    if (QFileInfo::exists(destinationFile)) {
        QFile file(destinationFile);
        if (file.open(QIODevice::ReadOnly))
            path = QString::fromUtf8(file.readAll()).trimmed();
        // An existing file that is empty or cannot be read ends the method. The installation
        // volume is proposed only when there is no file at all.
        if (path.isEmpty())
            return;
    } else {
        path = neighbours.installationVolume ? neighbours.installationVolume() : getInstallationVolume();
    }
    if (path.isEmpty())
        return;
    const QString name = platform::MountRoot::volumeName(path);
    if (!TextFormat::isPlainPathComponent(name)) {
        trace(QStringLiteral("Local backup destination refused: its volume name is not one plain name"));
        return;
    }
    bool changed = false;
    // Still tells a remembered destination from a first choice, because the file is not written
    // until further down. With the write moved above this test, a first set-up would be taken for
    // a remembered one.
    if (QFileInfo::exists(destinationFile)) {
        files->setDestinationDriveIsChanged(path, &changed);
        files->setLocalRestoreDestinationDriveIsChanged(path, &changed);
        if (local) {
            if (QFileInfo::exists(path)) {
                QComboBox *volumes = local->volumesPopUpButton();
                // findText() gives -1 for a name that is not in the list, which leaves the box
                // without a selection.
                volumes->setCurrentIndex(volumes->findText(name));
                local->setMLocalVolume(name);
            } else {
                // The remembered drive is not there now. Its name is still offered, so the choice
                // is not lost while the drive is away.
                local->addLastSelectedDestinationVolumeIfEjected(name);
                emit localDestinationVolumeEjected(name);
            }
        }
    } else {
        const QString localFolder = path + QLatin1Char('/')
            + TextFormat::fill(QStringLiteral("%@Local"), {HCLocalizedString(QStringLiteral("ApplicationName"))});
        // The first set-up of a drive that can take the local backup.
        if (QFileInfo::exists(localFolder) || isWritable(localFolder) || isWritable(path)) {
            // Reached when the local folder is already there, or when it or the drive can be
            // written to. Otherwise the drive is not set as the destination and no row is
            // selected.
            files->setDestinationDriveIsChanged(path, &changed);
            if (local) {
                local->selectVolumeRow();
                emit localDestinationVolumeRowSelected();
            }
        }
    }

    // Written after either branch, so once it is stored the next sign-in finds a remembered
    // destination.
    platform::AtomicFile::write(destinationFile, path.toUtf8());
    const QString statePath = applicationFile(ApplicationFile::MultiplePCStateFilePath);
    // Other accounts' entries live in the same file.
    std::optional<QVariantMap> read = SessionValues::readForRewrite(statePath);
    // An empty map stands in for a file that could not be read, so the entry can still be built.
    // The test of read before the write keeps that map from replacing the other accounts' entries.
    QVariantMap states = read.value_or(QVariantMap());
    const QString userName = User::sharedUser()->UserName();
    QVariantMap entry = states.value(userName).toMap();
    // An entry with a folder name keeps its other values, such as the switch, and only the drive
    // changes. One without is replaced as a whole, with the switch on and this computer's folder
    // name.
    if (entry.contains(QStringLiteral("MultipleMacFolderName")))
        entry.insert(QStringLiteral("LocalBackupPath"), name);
    else
        entry = {{QStringLiteral("EnableMultipleMacBackupKey"), QStringLiteral("1")},
                 {QStringLiteral("MultipleMacFolderName"), computerFolderName()},
                 {QStringLiteral("LocalBackupPath"), name}};
    states.insert(userName, entry);
    if (read)
        SessionValues::writeDictionary(statePath, states);
    // Done for both branches, after any ejected drive has been added to the list, so the box, the
    // stored volume and the tooltip agree on the name.
    if (local) {
        QComboBox *volumes = local->volumesPopUpButton();
        volumes->setCurrentIndex(volumes->findText(name));
        local->setMLocalVolume(name);
        local->localBackupDestinationPath()->setToolTip(name);
    }
    // These two get the full path, while the views above and the account's entry hold only the
    // volume name.
    changeBackupPathLableWithPath(path);
    updateDestinationPermissionFile(path);
}
