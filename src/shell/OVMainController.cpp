// Start-up: the root refusal, the main window, the view controllers and the
// tab list, the carry-over of older settings, and the sign-in view.

#include "shell/OVMainController.h"

#include "backup/ViewHostWindow.h"

#include "account/LoginViewController.h"
#include "backup/BackupViewController.h"
#include "backup/DedupBackupContainerViewController.h"
#include "ui/ProgressViewController.h"
#include "ui/LockImage.h"
#include "backupset/BackupsetViewController.h"
#include "account/OVDeviceController.h"
#include "backupset/ExcludeViewController.h"
#include "backupset/LocalTreeViewController.h"
#include "backupset/NetworkDriveBackupSetViewController.h"
#include "daemonlink/DaemonMessage.h"
#include "foundation/config/ConfigTrace.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/system/HCUtilityMachine.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextFormat.h"
#include "foundation/config/User.h"
#include "foundation/config/UserDefaults.h"
#include "localbackup/LocalBackupViewController.h"
#include "session/MonitorLogsRequest.h"
#include "session/OVWifi.h"
#include "platform/AtomicFile.h"
#include "platform/MainBundle.h"
#include "platform/MountRoot.h"
#include "platform/PropertyList.h"
#include "platform/SharedFiles.h"
#include "restore/RemoteViewController.h"
#include "restore/RestoresetViewController.h"
#include "restore/SearchViewController.h"
#include "restore/TrashDeduplicationViewController.h"
#include "restore/TrashViewController.h"
#include "restore/VersionViewController.h"
#include "settings/AdvanceViewController.h"
#include "settings/BandWidthTestWindow.h"
#include "settings/NetworkViewController.h"
#include "settings/SchedulerController.h"
#include "settings/SettingsViewController.h"
#include "shell/OVMainWindow.h"
#include "shell/OVTabViewController.h"
#include "session/ReadForRewrite.h"
#include "session/SessionValues.h"
#include "shell/TabLayout.h"
#include "sync/SyncViewController.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QLocale>
#include <QMenuBar>
#include <QSettings>
#include <QTextStream>

#include <unistd.h>

namespace {

// Storage accounts outside a private cloud get the Cloud Drive row.
bool hasCloudDriveLayout()
{
    // Worked out afresh on each call from the present user, because another account can change the
    // answer while the program runs; the two callers must ask again rather than keep an old
    // result.
    return TabLayout::kindFor(User::sharedUser()->isZarnUser(), HCUtility::isPrivateCloud())
           == TabLayout::Kind::CloudDrive;
}

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

using SessionValues::keyPath;

QString applicationFile(ApplicationFile::Number number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

// Empty means that isRunningAsRoot asks the system. Any value set here, 0 included, replaces the
// system's answer for the whole process.
std::optional<uint> gUserIdOverride;

// The per-user settings carried over from the older flat form; the first
// eight are copied as they are, the last two come from the battery file.
const QStringList kCarriedKeys{
    QStringLiteral("AutoUpdate"),          QStringLiteral("BackupFailTextFieldValue"),
    QStringLiteral("MonochromeMenuIcon"),  QStringLiteral("PowerAfterScheduledJob "),
    QStringLiteral("ScheduleBackupFailAlert"), QStringLiteral("ShowHiddenFilesKey "),
    QStringLiteral("SleepWakeupModeKey"),  QStringLiteral("launchOnStartup")};

// Fills in both battery values, falling back to 0 and 20, so the entry holds batteryButtonStatus
// afterwards. carryOverOlderSettings tests for that key to tell whether an account still needs
// them.
void addBatteryValues(QVariantMap &entry, const QString &userName)
{
    const QVariantMap file = platform::PropertyList::readDictionary(keyPath(QStringLiteral("BatteryStatusDetails")));
    const QVariant own = userName.isEmpty() ? QVariant() : file.value(userName);
    // The file may be keyed by user or flat. For user ann, a map under "ann" with batteryPercent
    // 35 gives 35, and so does a flat file with batteryPercent 35. A file that holds only a map
    // for bob is treated as flat, lacks the key at its top level and gives 20.
    const QVariantMap battery = own.typeId() == QMetaType::QVariantMap ? own.toMap() : file;
    entry.insert(QStringLiteral("batteryButtonStatus"), battery.value(QStringLiteral("batteryButtonStatus"), 0));
    entry.insert(QStringLiteral("batteryPercent"), battery.value(QStringLiteral("batteryPercent"), 20));
}

} // namespace

// The main window and the view controllers are not made here but in awakeFromNib, once the root
// check has passed, so the members for them must be taken as unset until then.
OVMainController::OVMainController(QObject *parent)
    : QObject(parent)
{
    setUpDaemonLink();
    setUpQuota();
    fillOperationTypes();
}

OVMainController::~OVMainController()
{
    // awakeFromNib creates the window without making this controller its parent, so deleting the
    // children below would not reach it. It is null when start-up was refused.
    if (mMainWindow)
        delete mMainWindow;
    // What this controller owns goes while the controller is whole: the views
    // and their tree loads read the session (this object) until they end, and
    // QObject would delete them only after this object's own parts are gone.
    // One child's end may take another with it.
    const QObjectList owned = children();
    // A QPointer turns null when its object is destroyed. If deleting one child also destroys a
    // later one, the later entry reads as null and its delete does nothing; with plain pointers
    // the same object would be deleted twice.
    QList<QPointer<QObject>> remaining;
    remaining.reserve(owned.size());
    for (QObject *child : owned)
        remaining.append(child);
    for (const QPointer<QObject> &child : std::as_const(remaining))
        delete child.data();
}

void OVMainController::initialize()
{
    UserDefaults::store(QStringLiteral("NSRequiresAquaSystemAppearance"), false);
}

// Passing an empty optional brings back the real effective user id.
void OVMainController::setEffectiveUserIdOverride(std::optional<uint> uid)
{
    gUserIdOverride = uid;
}

// Looks at the effective id, not the real one, so a process started by an ordinary user but
// running with root's rights counts as root. An override of 1000 answers false even in a root
// process, and an override of 0 answers true in any.
bool OVMainController::isRunningAsRoot()
{
    return (gUserIdOverride ? *gUserIdOverride : uint(::geteuid())) == 0;
}

// Reports and answers true but does not end the process itself; the caller has to stop.
// awakeFromNib does so by returning false before it has made anything.
bool OVMainController::refuseRoot()
{
    if (!isRunningAsRoot())
        return false;
    const QString refusal = QStringLiteral("Application is running in root mode hence exiting immediately");
    trace(refusal);
    QTextStream(stderr) << refusal << '\n';
    return true;
}

// Returns the first problem found, so a missing root folder hides one with the logs folder. An
// empty string means that both are directories this user can write to.
QString OVMainController::sharedRootProblem()
{
    for (const ApplicationFile::Number folder :
         {ApplicationFile::ApplicationRootFolderPath, ApplicationFile::LogsFolderPath}) {
        const QString path = applicationFile(folder);
        const QFileInfo info(path);
        if (!info.isDir())
            return QStringLiteral("The shared application folder %1 does not exist").arg(path);
        if (!info.isWritable())
            return QStringLiteral("The shared application folder %1 cannot be written by this user").arg(path);
    }
    return QString();
}

QString OVMainController::consoleUserName()
{
    return HCUtility::currentConsoleUserName();
}

QString OVMainController::applicationName() const
{
    return HCLocalizedString(QStringLiteral("ApplicationName"));
}

void OVMainController::removeThinClientDetailsPlist()
{
    const QString path = applicationFile(ApplicationFile::ThinClientFilePath);
    if (!path.isEmpty() && QFileInfo::exists(path))
        QFile::remove(path);
}

// Clearing first makes a repeated call give the same dictionary, with no codes left over from
// before.
void OVMainController::fillOperationTypes()
{
    // The day records' codes, kept here as a dictionary for its readers.
    mOperationTypes.clear();
    const QHash<QString, QString> &types = SessionRecord::operationTypes();
    for (auto it = types.cbegin(); it != types.cend(); ++it)
        mOperationTypes.insert(it.key(), it.value());
}

// Runs the start-up once, in an order later steps depend on: the root check, the shared files, the
// window, the stored settings, the view controllers, then sign-in. False means root was refused
// and no window exists; a problem with the shared folders is only reported and start-up goes on.
bool OVMainController::awakeFromNib()
{
    if (refuseRoot())
        return false;
    // Logging never makes folders: without the installation's shared folders
    // nothing would be traced, so this is said where it can be seen.
    if (const QString problem = sharedRootProblem(); !problem.isEmpty())
        QTextStream(stderr) << problem << QStringLiteral(": no trace and no file shared with the daemon can be "
                                                         "written until the installation lays it out.")
                            << '\n';
    trace(QStringLiteral("==================== Application launched ===================="));
    removeThinClientDetailsPlist();

    mMainWindow = new OVMainWindow;
    mMainWindow->setWindowTitle(HCLocalizedString(QStringLiteral("ApplicationFullName")));
    setMTabViewController(new OVTabViewController);
    // A QMainWindow takes ownership of its central widget, so the tab view's page is destroyed
    // together with the window.
    mMainWindow->setCentralWidget(mTabViewControllerPtr->view());
    mState.isFirstLogin = true;
    mState.isNetworkDriveDataSeprated = false;
    HCUtility::setUserTypeWithDedupState(false);
    mTabViewControllerPtr->mainBGView()->hide();
    mLoggedInprofileName = consoleUserName();

    User::sharedUser()->SaveCertificateIdentityData();
    // Only a true status has an effect. A status that is missing or false leaves the user object
    // as it was rather than switching the unlock off.
    const QVariantMap unlock = platform::PropertyList::readDictionary(keyPath(QStringLiteral("UnLockStatus")));
    if (unlock.value(QStringLiteral("status")).toBool())
        User::sharedUser()->setKeyChainUnlockEnabled(true);
    mState.isFDAControlsSupported = HCUtility::isMojaveOrLaterOS();

    mState.mWifiDefault = false;
    mState.currentSSID.clear();
    mOVWifi = new OVWifi(this);
    // The gateway file is written only when there is a Wi-Fi device and its gateway is known.
    // Otherwise a file from an earlier start stays as it is, so its presence does not prove that
    // Wi-Fi is available now.
    if (mOVWifi->isWifiDeviceExists()) {
        mState.currentSSID = mOVWifi->getWifiName1();
        const QString gateway = mOVWifi->getdefaultgateway();
        if (!gateway.isEmpty())
            platform::AtomicFile::write(keyPath(QStringLiteral("WifiDeviceAddress")), gateway.toUtf8());
    }

    mMainWindow->setFrameAutosaveName(QStringLiteral("MainWindow"));
    QMenu *applicationMenu = mMainWindow->menuBar()->addMenu(QString());
    // The menu bar's own button for menus that do not fit.
    if (QWidget *more = mMainWindow->menuBar()->findChild<QWidget *>(QStringLiteral("qt_menubar_ext_button")))
        more->setAccessibleName(tr("More menus"));
    applicationMenu->addAction(QString());
    // The window is the receiver of this action and the next, so Qt drops both connections when
    // the window is destroyed.
    applicationMenu->addAction(QString(), mMainWindow.data(), &QWidget::showMinimized);
    applicationMenu->addAction(QString(), mMainWindow.data(), &QWidget::close);
    changeApplicationAboutMenu();
    UserDefaults::store(QStringLiteral("NSInitialToolTipDelay"), 50);
    // Only a window without a saved frame is centred. Its frame is saved at once, so a later start
    // finds one and leaves the position alone.
    if (!mMainWindow->hasSavedFrame()) {
        mMainWindow->center();
        mMainWindow->saveFrame();
        trace(QStringLiteral("Reset User dict"));
    }

    readThinClientState();
    writeCLUCommandFile();
    mState.isPvtKeyValidatedcalledOnce = mState.isJobInProgress = mState.mBackupOrRestoreOperationIsActive = false;
    mState.mIsDiskEjectedWhileBackupIsInprogress = mState.mIsReIndexInProgress = mState.isEncyptionVerificationFailed = false;
    mState.isLoginCompleted = false;

    const QString lastUser = lastSignInUserName();
    // The check needs a user's own settings file and is skipped when nobody has signed in. The
    // carry-over below runs in either case, because it also creates the shared settings file when
    // there is none.
    if (!lastUser.isEmpty())
        checkOverInstalationForVerifySelection(lastUser);
    carryOverOlderSettings(lastUser);
    QSettings().sync();

    // The lines below use mBackupView and mLoginView without null checks, so nothing that touches
    // a view may move above this call.
    createViewControllers();
    setEnableViews(false);
    mBackupView->totalBackupSize()->setHidden(true);
    mBackupView->fileNameDisplayForEnum()->setHidden(true);
    mBackupView->updateTimerDetails(QVariant());
    mMainWindow->setDelegate(this);
    registerObservers();
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &OVMainController::applicationWillTerminate);
    displayGuide(false);
    displayBackupView();
    if (QAbstractButton *first = mBackupView->backupStateButton()->button(0))
        first->setChecked(true);

    // Called for its effect, not its result: asking for the view builds the sign-in page, so that
    // it exists before autoLogin runs.
    mLoginView->view();
    mLoginView->autoLogin();
    mState.shouldDisplayQuotaMessageOnce = true;
    writeUserHomePath(QDir::homePath());
    mState.isEncyptionVerificationFailed = false;
    trace(QStringLiteral("==================== Application start-up done ===================="));

    // Runs only while no language list is stored, so a list set earlier is kept. The region is cut
    // off before the lookup: "fr-CA" becomes "fr" and gives the order fr, en, es, de. A system
    // that reports no language counts as "en".
    if (!QSettings().contains(QStringLiteral("AppleLanguages"))) {
        const QStringList preferred = QLocale::system().uiLanguages();
        changeSystemLanguage(preferred.isEmpty() ? QStringLiteral("en") : preferred.first().section(QLatin1Char('-'), 0, 0));
    }

    mState.isLoginCompleted = false;
    setLoginWindow();
    unloadAgentAndPluginDurinInstall();
    return true;
}

// There are three outcomes. Without the details file the client is not thin and nothing on disk is
// touched. A file that says thin only sets the flag. A file that says otherwise gets the shortcut
// to the application, unless the release file shows that this was done before.
void OVMainController::readThinClientState()
{
    mState.isThinClient = false;
    const QString thinClientFile = applicationFile(ApplicationFile::ThinClientFilePath);
    if (thinClientFile.isEmpty() || !QFileInfo::exists(thinClientFile))
        return;
    const bool thin = platform::PropertyList::readDictionary(thinClientFile).value(QStringLiteral("IsThinClient")).toBool();
    if (thin) {
        mState.isThinClient = true;
        return;
    }
    const QString releaseFile = applicationFile(ApplicationFile::ShortcutPreferencePath);
    // The release file marks the shortcut step as done. While it exists the link is not made
    // again, even if someone has removed the link since.
    if (QFileInfo::exists(releaseFile))
        return;
    // A symbolic link to the application, made directly rather than through a shell.
    const QString link = applicationFile(ApplicationFile::ShortcutPath);
    // QFile::link does not replace an existing name, so a link left from before has to go first.
    // The new link points to the folder that holds the program, not to the program itself.
    QFile::remove(link);
    if (!QFile::link(QCoreApplication::applicationDirPath(), link))
        trace(QStringLiteral("Could not link %1 to the application").arg(link));
    const QString releaseDate = platform::MainBundle::infoValue(QStringLiteral("ReleaseDate")).toString();
    platform::AtomicFile::write(releaseFile, releaseDate.toUtf8());
}

void OVMainController::writeCLUCommandFile()
{
    const QString path = keyPath(QStringLiteral("RunCLUCommand"));
    // Whatever is there is looked at, never followed or opened: one that
    // another member may have planted is told and left as it is.
    const QFileInfo found(path);
    // exists() follows a symbolic link and answers false when its target is missing. The separate
    // isSymLink test catches such a dangling link, which would otherwise look like a free path and
    // be written to.
    if (found.exists() || found.isSymLink())
        platform::SharedFiles::mayUse(path);
    else
        platform::PropertyList::write(path, QVariantMap{{QStringLiteral("shouldRunCLUCommand"), 0}});
}

// Prefers OrvaneUsername and falls back to Username when that is missing or empty. With no file,
// or neither name in it, the result is empty, which the callers take to mean that nobody has
// signed in.
QString OVMainController::lastSignInUserName() const
{
    const QVariantMap last =
        platform::PropertyList::readDictionary(applicationFile(ApplicationFile::LastUserLoginDetailsFilePath));
    const QString orvaneName = last.value(QStringLiteral("OrvaneUsername")).toString();
    return orvaneName.isEmpty() ? last.value(QStringLiteral("Username")).toString() : orvaneName;
}

// Turns an older verification interval, which could be in hours, into one in days. Running it
// again changes nothing, since after the first run the unit is Days and the number is positive.
void OVMainController::checkOverInstalationForVerifySelection(const QString &userName)
{
    const QString path = keyPath(QStringLiteral("EnumerationVerifySelectionSettings"), userName);
    bool ok = false;
    QVariantMap file = platform::PropertyList::readDictionary(path, &ok);
    // A file that is missing or cannot be read is left alone; going on would write a file holding
    // nothing but the default interval.
    if (!ok)
        return;
    // Remembers whether the settings lie under the user's name or at the top level, so that the
    // file is written back in the shape it had.
    const bool keyedByUser = file.value(userName).typeId() == QMetaType::QVariantMap;
    QVariantMap entry = keyedByUser ? file.value(userName).toMap() : file;
    const QVariant selection = entry.value(QStringLiteral("VerifySelection"));
    const int value = selection.toInt();
    const bool inHours = entry.value(QStringLiteral("EnumerationFrequency")).toString() == QLatin1String("Hours");
    // A number that is missing, not numeric, zero or negative becomes 1, as does a count of 3
    // hours or more. Smaller hour counts keep their number and only change unit: 2 Hours becomes 2
    // Days, 12 Hours becomes 1 Day, and 5 Days stays as it is.
    if (!selection.isValid() || value <= 0 || (inHours && value >= 3))
        entry.insert(QStringLiteral("VerifySelection"), QStringLiteral("1"));
    entry.insert(QStringLiteral("EnumerationFrequency"), QStringLiteral("Days"));
    if (keyedByUser)
        file.insert(userName, entry);
    else
        file = entry;
    platform::PropertyList::write(path, file);
}

// Works in three steps: the shared settings file, then the account's notification file, then its
// cut-off time file. Each step adds only what is not there yet, so running it at every start does
// not undo later choices. The last two steps need a user name.
void OVMainController::carryOverOlderSettings(const QString &userName)
{
    const QVariantMap monitor = platform::PropertyList::readDictionary(keyPath(QStringLiteral("MonitorPreferenceFile")));
    const QString settingsPath = keyPath(QStringLiteral("AppDefaultSettings"));
    const bool settingsExist = QFileInfo::exists(settingsPath);
    // Shared by every account and the daemon: rewritten only when read whole.
    std::optional<QVariantMap> read =
        settingsExist ? SessionValues::readForRewrite(settingsPath) : std::optional<QVariantMap>();
    // An empty optional has two causes, which settingsExist tells apart. A file that is there but
    // could not be read whole matches neither branch and stays untouched; only a file that does
    // not exist is made new below.
    if (read) {
        QVariantMap &settings = *read;
        QVariantMap entry = settings.value(userName).toMap();
        // MonochromeMenuIcon at the top level marks the older flat form, and its absence from the
        // user's entry shows that this account has not been carried over. The flat values stay in
        // the file, so another account that signs in later gets its own copy of them.
        if (settings.contains(QStringLiteral("MonochromeMenuIcon")) && !entry.contains(QStringLiteral("MonochromeMenuIcon"))) {
            for (const QString &key : kCarriedKeys) {
                if (settings.contains(key))
                    entry.insert(key, settings.value(key));
            }
            addBatteryValues(entry, userName);
            if (!userName.isEmpty()) {
                settings.insert(userName, entry);
                platform::PropertyList::write(settingsPath, settings);
            }
        } else if (!userName.isEmpty() && !entry.contains(QStringLiteral("batteryButtonStatus"))) {
            // Reached when the flat form is absent or already carried over but the battery values
            // are missing. An account new to the file also comes here and starts with an entry
            // that holds just these two values.
            addBatteryValues(entry, userName);
            settings.insert(userName, entry);
            platform::PropertyList::write(settingsPath, settings);
        }
    } else if (!settingsExist) {
        QSettings defaults;
        // Picks one source for all the flat values, never a mixture. The monitor file is used only
        // when it has MonochromeMenuIcon and the application's own settings do not; if both have
        // it, or neither, the application's settings are used.
        const bool fromDefaults = defaults.contains(QStringLiteral("MonochromeMenuIcon"))
                                  || !monitor.contains(QStringLiteral("MonochromeMenuIcon"));
        QVariantMap values;
        for (const QString &key : kCarriedKeys) {
            const QVariant value = fromDefaults ? defaults.value(key) : monitor.value(key);
            if (value.isValid())
                values.insert(key, value);
        }
        QVariantMap ownEntry;
        if (!userName.isEmpty())
            ownEntry = (fromDefaults ? defaults.value(userName) : monitor.value(userName)).toMap();
        // The user's own values go in last, so they win over a flat value of the same key.
        for (auto it = ownEntry.begin(); it != ownEntry.end(); ++it)
            values.insert(it.key(), it.value());
        // Without a user name there is no entry to put the gathered values under, and an empty
        // dictionary is written.
        platform::PropertyList::write(settingsPath, userName.isEmpty() ? QVariantMap() : QVariantMap{{userName, values}});
    }
    // The files below belong to one account and their paths are formed from its name.
    if (userName.isEmpty())
        return;

    const QVariantMap monitorEntry = monitor.value(userName).toMap();
    const QString notificationPath = keyPath(QStringLiteral("NotificationDetailsFilePath"), userName);
    std::optional<QVariantMap> notification = SessionValues::readForRewrite(notificationPath);
    // Only a missing key is filled in, from the monitor file or else with true, so a choice
    // already stored is kept. A file that could not be read whole gives an empty optional and is
    // not rewritten.
    if (notification && !notification->contains(QStringLiteral("startMissedJobState"))) {
        notification->insert(QStringLiteral("startMissedJobState"),
                             monitorEntry.value(QStringLiteral("LocalstartMissedScheduleBackupKey"), true));
        platform::PropertyList::write(notificationPath, *notification);
    }
    const QString rootPath = keyPath(QStringLiteral("NotificationDetailsRootFilePath"), userName);
    // Made once for each account; an existing file is not looked into, and later changes in the
    // monitor file do not reach it.
    if (!QFileInfo::exists(rootPath)) {
        const QDateTime fiveAM(QDate::currentDate(), QTime(5, 0));
        QVariantMap root;
        const QList<QPair<QString, QString>> pairs{
            {QStringLiteral("LocalEnableCutoffTimeKey"), QStringLiteral("LocalCutoffTimeKey")},
            {QStringLiteral("EnableCutoffTimeKey"), QStringLiteral("CutoffTimeKey")}};
        for (const auto &[enableKey, timeKey] : pairs) {
            root.insert(enableKey, monitorEntry.value(enableKey, false));
            // A stored time counts only together with its enable key. An entry with the switch on
            // and a time of 22:00 keeps both; a time of 22:00 without the switch gives off and
            // 5:00; a switch without a time keeps its value and gets 5:00.
            root.insert(timeKey, monitorEntry.contains(enableKey) ? monitorEntry.value(timeKey, fiveAM) : QVariant(fiveAM));
        }
        // The writer makes the per-account folder with the shared folder's mode.
        platform::PropertyList::write(rootPath, root);
    }
}

// Makes the view controllers and then connects them. The setters fill the members that later lines
// use without checks, so a controller has to be set before the line that hands it to another one.
void OVMainController::createViewControllers()
{
    setMBackupViewController(new BackupViewController);
    mBackupView->loadTreeControllers();
    setMBackupsetViewController(new BackupsetViewController);
    setMNetworkDriveBackupSetViewController(new NetworkDriveBackupSetViewController);
    mBackupView->setBackupsetViewController(mBackupsetView);
    mBackupView->setNetworkDriveBackupSetViewController(mNetworkDriveBackupSetView);
    mBackupView->setProgressViewController(adopt(new ProgressViewController));

    setMLoginViewController(new LoginViewController);
    mLoginView->initializers();
    mLoginView->setDelegate(this);
    mLoginView->setMainWindow(mMainWindow);
    // The account menu's Upload and Download show their progress and
    // result in the bandwidth test window; it goes with the main window.
    if (mMainWindow)
        new BandWidthTestWindow(mMainWindow);

    setMRemoteViewController(new RemoteViewController);
    // The restore side gets a progress view of its own, separate from the one given to the backup
    // view above, so the two do not share one object.
    mRemoteView->setProgressViewController(adopt(new ProgressViewController));
    mRemoteView->setRestoresetViewController(adopt(new RestoresetViewController));
    mRemoteView->setVersionViewController(adopt(new VersionViewController));

    setSearchViewController(new SearchViewController);
    mSearchView->setDelegate(this);
    mSearchView->setVersionView(adopt(new VersionViewController));
    setTrashViewController(new TrashViewController);
    mTrashView->setDelegate(this);
    mTrashView->setVersionView(adopt(new VersionViewController));
    setDedupTrashViewController(new TrashDeduplicationViewController);
    mDedupTrashView->setDelegate(this);
    mDedupTrashView->setRestoresetViewController(adopt(new RestoresetViewController));
    auto *dedupVersions = adopt(new VersionViewController);
    // The mark is set on this instance alone. The restore, search and ordinary trash views each
    // have their own version view, which it does not reach.
    dedupVersions->setIsDedupTrash(true);
    mDedupTrashView->setVersionView(dedupVersions);
    // The deduplicated trash follows the restore view's device by signal. Nothing is copied at
    // this point, so it learns the id and the nickname only when they next change.
    connect(mRemoteView, &RemoteViewController::mRestoreDeviceIdChanged, mDedupTrashView,
            &TrashDeduplicationViewController::setMRestoreDeviceId);
    connect(mRemoteView, &RemoteViewController::mRestoreNickNameChanged, mDedupTrashView,
            &TrashDeduplicationViewController::setMRestoreNickName);
    mRemoteView->setSearchViewController(mSearchView);
    mRemoteView->setTrashViewController(mTrashView);
    mRemoteView->setTrashDeduplicationViewController(mDedupTrashView);

    setSchedulerController(new SchedulerController);
    setMLocalBackupViewController(new LocalBackupViewController);
    // The local backup-set window and its tree exist from the start.
    mLocalBackupView->localTreeViewController();
    setSettingsViewController(new SettingsViewController);
    setMExcludeViewController(new ExcludeViewController);
    setMNetworkViewController(new NetworkViewController);
    mAdvanceView = adopt(new AdvanceViewController);
    mAdvanceView->initialize();
    mSettingsView->setAdvanceView(mAdvanceView);
    // --- The settings pane: its embedded bandwidth pane and what it asks of
    // the other views.
    mSettingsView->setNetworkViewController(mNetworkView);
    // The settings pane does not hold the other views for these requests: it emits a signal and
    // this controller passes it on. The pointers are tested when the signal arrives, not when it
    // is connected, because a view may be gone by then.
    connect(mSettingsView, &SettingsViewController::loadTableViewsRequested, this, [this] {
        if (mExcludeView)
            mExcludeView->loadTableViews();
    });
    connect(mSettingsView, &SettingsViewController::saveExcludeSettingsRequested, this, [this] {
        if (mExcludeView)
            mExcludeView->saveExcludeSettings();
    });
    connect(mSettingsView, &SettingsViewController::setMTotalPercentageOfFilesRequested, this, [this](qint64 value) {
        if (BackupViewController *backup = mBackupViewController())
            backup->setMTotalPercentageOfFiles(value);
    });
    connect(mSettingsView, &SettingsViewController::createDBPathsXMLRequested, this,
            [this](const QString &wrappedId, const QString &serverRoot) {
                // The nickname is fetched only after the paths file has been created; a failed
                // creation ends the request here.
                if (mRemoteView && mRemoteView->deviceController()->createDBPathsXML(wrappedId, serverRoot))
                    mRemoteView->getNickName();
            });
    connect(mSettingsView, &SettingsViewController::refreshRequested, this, [this](const QVariant &reason) {
        if (mRemoteView)
            mRemoteView->refresh(reason);
    });
    connect(mSettingsView, &SettingsViewController::relaunchRequested, this, [this] {
        // The new copy is started before this one ends. The other way round, a failed start would
        // leave the user with no running application.
        if (relaunchApplication())
            terminateApplication();
        else
            SessionValues::trace(QStringLiteral("The application could not be started again; it keeps running"));
    });
    // --- end of the settings pane
    // --- The settings pane's tabs: the exclusion view it borrows, Cleanup
    // Now, the saved-changes box and the upgrade page.
    mSettingsView->setExcludeViewSource([this]() -> QWidget * { return mExcludeView ? mExcludeView->view() : nullptr; });
    // A question rather than a signal, because the pane needs the answer at once. It counts as not
    // visible when the backup view or its exclusion window does not exist.
    mSettingsView->setExclusionWindowVisibleQuery([this] {
        BackupViewController *backup = mBackupViewController();
        return backup && backup->excludeWindow() && backup->excludeWindow()->isVisible();
    });
    connect(mSettingsView, &SettingsViewController::cleanupCalledRequested, this, [this] {
        if (BackupViewController *backup = mBackupViewController())
            backup->cleanupCalled();
    });
    connect(mSettingsView, &SettingsViewController::saveChangesBoxHiddenRequested, this, [this](bool hidden) {
        if (OVTabViewController *tabs = tabViewController())
            tabs->setSaveChangesBoxHidden(hidden);
    });
    connect(mSettingsView, &SettingsViewController::upgradeRequested, this, [this] { upgrade(); });
    connect(mSettingsView, &SettingsViewController::reloadExcludeSetRequested, this, [this] {
        if (mExcludeView) {
            mExcludeView->setIsExcludeSettingChanged(false);
            mExcludeView->loadExcludeSet();
        }
    });
    connect(mSettingsView, &SettingsViewController::verifyNowRequested, this, [this] {
        if (BackupViewController *backup = mBackupViewController()) {
            // Both flags are set before the enumeration starts, so that it finds them in place
            // from its first step.
            backup->setEnumNow(true);
            backup->setIsCallFromSetting(true);
            backup->startEnumerationForFiles(QVariant());
        }
    });
    connect(mSettingsView, &SettingsViewController::setLockButtonsImageForDarkModeRequested, this, [this](bool dark) {
        // A view not built yet draws the light look when it is.
        if (mExcludeView && mExcludeView->isViewLoaded())
            LockImage::set(mExcludeView->excludeLockIcon(), dark);
    });
    // --- end of the settings pane's tabs

    setMDedupBackupContainerViewController(new DedupBackupContainerViewController);
    mBackupContainer->setDelegate(this);
    mBackupContainer->setBackupViewController(mBackupView);
    // The container is made after the views it is given, so these hand-overs have to stay down
    // here.
    handLocalBackupView(mBackupContainer, mLocalBackupView);
    handScheduler(mBackupContainer, mScheduler);

    // Has to come before installTabList, which makes the same test and then puts mSyncView in the
    // list without checking it for null.
    if (hasCloudDriveLayout())
        setSyncController(new SyncViewController);
    installTabList();
    mTabViewControllerPtr->holdAllDefaultFrames();
}

// Replaces the whole list, so it can be called again when the kind of account changes. Positions
// matter: with Cloud Drive the settings view is the fifth entry, without it the fourth. Passing
// true for dedupTrash forces the deduplicated trash view whatever the user's type.
void OVMainController::installTabList(bool dedupTrash)
{
    // The two trash views share one place in the list. The casts are needed because the
    // conditional operator has to give both branches one common pointer type.
    OVViewController *trash = dedupTrash || HCUtility::isDedupUser()
                                  ? static_cast<OVViewController *>(mDedupTrashView)
                                  : static_cast<OVViewController *>(mTrashView);
    QList<OVViewController *> tabs{mBackupContainer, mRemoteView, mScheduler};
    // The four-row layout has no Cloud Drive item: a Cloud Drive view left
    // from an earlier account would push Settings and the rest one item on.
    if (hasCloudDriveLayout()) {
        tabs.append(mSyncView);
    } else if (mSyncView) {
        // Its page leaves the tab view with this list.
        if (mSyncView->isViewLoaded())
            mSyncView->view()->deleteLater();
        // deleteLater lets an event or signal still being handled by the view finish first. The
        // member is cleared at once, so that darkModeChanged and the next call here no longer
        // reach the dying object. Its page is deleted only if it was loaded, since asking for it
        // would build it.
        mSyncView->deleteLater();
        mSyncView = nullptr;
    }
    tabs << mSettingsView << mSearchView << trash << mLocalBackupView;
    mTabViewControllerPtr->setControllersForWindow(tabs, mMainWindow);
    mTabViewControllerPtr->setLogoForMainScreen(true);
    mTabViewControllerPtr->setMainController(this);
}

// Chooses what the window shows before sign-in: the log view, the single sign-on page or the form
// with a name and password. It does nothing before the tab view and the sign-in view exist.
void OVMainController::setLoginWindow()
{
    OVTabViewController *tabs = mTabViewControllerPtr;
    if (!tabs || !mLoginView)
        return;
    // A start meant to show the logs takes precedence and returns before any of the sign-in page
    // is prepared.
    if (MonitorLogsRequest::hasViewLogsMarker()) {
        tabs->loadViewLog(false);
        tabs->updateSelectedItemFont();
        return;
    }
    tabs->mLoginContainerView()->setAutoFillBackground(true);
    // Automatic background filling paints with the palette's Window colour, so that is the one to
    // change. Starting from the container's own palette keeps its other colours.
    QPalette white = tabs->mLoginContainerView()->palette();
    white.setColor(QPalette::Window, Qt::white);
    tabs->mLoginContainerView()->setPalette(white);
    tabs->mainBGView()->hide();
    tabs->mViewLogContainerView()->hide();
    tabs->mLoginContainerView()->show();

    QString userName;
    bool singleSignOn = false;
    const QString lastSignIn = applicationFile(ApplicationFile::LastUserLoginDetailsFilePath);
    // The file's existence decides, not its content. If it is there but holds no name, the field
    // stays empty and the record of a deleted computer is not consulted.
    if (QFileInfo::exists(lastSignIn)) {
        userName = lastSignInUserName();
        singleSignOn = platform::PropertyList::readDictionary(lastSignIn).value(QStringLiteral("LoginTypeSSO")).toInt() == 1;
    } else {
        const QVariantMap deleted = HCUtility::isAnyUserDeletedForProfile(consoleUserName()).toMap();
        if (!deleted.isEmpty()) {
            singleSignOn = deleted.value(QStringLiteral("loginType")).toInt() == 1;
            if (singleSignOn)
                mLoginView->setIsSSOUser(true);
            userName = deleted.value(QStringLiteral("cname")).toString();
            mLoginView->setErrorTextOnMachineDeleteForUser(
                QStringLiteral("You have been logged out as this computer has been deleted"), userName);
        }
    }
    // Only the form has a name field to fill; a single sign-on user gets no name entered, even
    // when one is known.
    if (!singleSignOn && !userName.isEmpty())
        mLoginView->updateUserTextfield(userName);
    setTabViewControllerItems(true);
    // shouldShowLoginWindow brings up the form once in place of the single sign-on page. The other
    // branch clears it again, so the next call shows a single sign-on user their own page.
    if (singleSignOn && !mLoginView->shouldShowLoginWindow()) {
        tabs->setLoginContainerContent(mLoginView->mNewSSOLoginView());
    } else {
        tabs->setLoginContainerContent(mLoginView->mNewLoginView());
        mLoginView->setShouldShowLoginWindow(false);
        // Now in the window: the window gives it the keyboard when active.
        mLoginView->focusFirstField();
    }
    tabs->updateSelectedItemFont();
}

void OVMainController::setTabViewControllerItems(bool hide)
{
    OVTabViewController *tabs = mTabViewControllerPtr;
    if (!tabs)
        return;
    // The controls have different widget classes, and a braced list needs one element type, hence
    // the casts to QWidget.
    for (QWidget *control : {tabs->mainBGView(), static_cast<QWidget *>(tabs->mViewLogsButton()),
                             static_cast<QWidget *>(tabs->mLoginButton()),
                             static_cast<QWidget *>(tabs->QuotaCalculationIndicator()),
                             static_cast<QWidget *>(tabs->mSearchField()),
                             static_cast<QWidget *>(tabs->mUpgradeButton())})
        control->setHidden(hide);
    // Must follow the loop above, which has just shown the upgrade button along with the rest. A
    // sub-account never keeps it, and with hide set there is nothing left to do.
    if (!hide && mAccountDetails.value(QStringLiteral("SubAccount")).toString() == QLatin1String("true"))
        tabs->mUpgradeButton()->setHidden(true);
    for (QWidget *control : {static_cast<QWidget *>(tabs->mQuotaLable()), static_cast<QWidget *>(tabs->onlineHelp()),
                             static_cast<QWidget *>(tabs->mShowLoginPanelBtn()), tabs->mTriggerCalcQuotaView()})
        control->setHidden(hide);
}

// The chosen language comes first and English directly after it as the fallback. A language
// outside the four, such as "pt", gets the English order: en, fr, de, es.
QStringList OVMainController::languageOrderFor(const QString &language)
{
    if (language == QLatin1String("fr"))
        return {QStringLiteral("fr"), QStringLiteral("en"), QStringLiteral("es"), QStringLiteral("de")};
    if (language == QLatin1String("de"))
        return {QStringLiteral("de"), QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("es")};
    if (language == QLatin1String("es"))
        return {QStringLiteral("es"), QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("de")};
    return {QStringLiteral("en"), QStringLiteral("fr"), QStringLiteral("de"), QStringLiteral("es")};
}

// Storing the list also settles the check in awakeFromNib: once the key exists, the system's
// language is no longer consulted at start-up.
void OVMainController::changeSystemLanguage(const QString &language)
{
    QSettings defaults;
    defaults.setValue(QStringLiteral("AppleLanguages"), languageOrderFor(language));
    defaults.sync();
    // Settings are read straight from the file here; no preferences daemon
    // has to be told to reload them.
    trace(QStringLiteral("Language list set for %1; no preferences daemon to restart").arg(language));
}

void OVMainController::unloadAgentAndPluginDurinInstall()
{
    if (QFileInfo::exists(keyPath(QStringLiteral("LastUserLoginDetailsFilePath")))) {
        trace(QStringLiteral("Someone has signed in before; no file manager extension to remove"));
        return;
    }
    trace(QStringLiteral("Nobody has signed in since installation: removing the file manager extension"));
    // The launch agent and the file manager extension do not exist on this
    // desktop; each step only leaves its trace.
    trace(QStringLiteral("launch agent unload: nothing to do"));
    trace(QStringLiteral("file manager extension removal: nothing to do"));
}

void OVMainController::darkModeChanged()
{
    trace(QStringLiteral("The desktop's appearance changed: the views apply their colours again"));
    // Null entries are allowed and skipped, because some views exist only for certain accounts:
    // mSyncView is null outside the Cloud Drive layout.
    const auto theme = [](const QList<OVViewController *> &controllers) {
        for (OVViewController *controller : controllers) {
            if (controller)
                controller->themeChanged();
        }
    };
    theme({mTabViewControllerPtr, mBackupContainer, mRemoteView, mSyncView, mScheduler, mLoginView, mBackupView,
           mLocalBackupView, mDedupTrashView, mTrashView, mSearchView});
    // The local tree's controller is not in the list above, so it is reached through the view that
    // holds it.
    if (mLocalBackupView)
        mLocalBackupView->localTreeViewController()->themeChanged();
    theme({mSettingsView, mBackupsetView, mNetworkDriveBackupSetView, mExcludeView});
}

void OVMainController::stopSchduleTimer()
{
    // The scheduler is made in createViewControllers; a call before that does nothing.
    if (mScheduler)
        mScheduler->stopSchduleTimer();
}



// If the volume path is "/media/disk", the application name "App" and the user "ann", the result
// is "/media/disk/AppLocal/ann". The three values go into one arg call, which fills the places in
// a single pass, so a "%1" inside a name is not taken for a place to fill.
QString OVMainController::currentBackupPath() const
{
    return QStringLiteral("%1/%2Local/%3")
        .arg(platform::MountRoot::volumePath(currentDestinationDrive()),
             HCLocalizedString(QStringLiteral("ApplicationName")), User::sharedUser()->UserName());
}

