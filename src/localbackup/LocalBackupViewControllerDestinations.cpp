// The destination drives of the local backup view: the pop-up and the
// location window over one destination list, kept in step with mounts,
// unmounts and the Wi-Fi network; the choice of a destination, mounting a
// Wi-Fi drive's share first; and the drive index of a chosen drive.

#include "localbackup/LocalBackupViewController.h"

#include "backupset/LocalTreeViewController.h"
#include "foundation/config/ApplicationFile.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/User.h"
#include "foundation/core/TextFormat.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "localbackup/LocalBackupLocationWindow.h"
#include "localbackup/LocalDestinationModel.h"
#include "localbackup/LocalDriveFiles.h"
#include "localbackup/WifiDriveSearch.h"
#include "platform/AtomicFile.h"
#include "platform/MountRoot.h"
#include "platform/MountWatcher.h"
#include "platform/ShareMounter.h"
#include "session/AccountFiles.h"
#include "session/DeviceDBPathsWriter.h"
#include "session/OVWifi.h"
#include "session/ReadForRewrite.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "session/SessionValues.h"
#include "ui/DraggableTableView.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSet>
#include <QTableView>

namespace {

// Keeps three holders of the destinations in step: the pop-up mVolumes, the model mDestinations
// shared with the location window, and mWifiDevices, whose rows are added back at each rebuild.
// addVolumesToPopupButton rebuilds them from the mount root, and mount and unmount reports then
// adjust the result. A choice made in the pop-up or the window ends in clickedDestMenu, which
// records a plain volume at once or starts a mount that comes back through wifiMountEnded.
// mWifiVolumeClicked marks that pending mount until volumeDidMount takes the share as the
// destination or the mount fails.
const QString kWifiVolumeMounted = QStringLiteral("WifiVolumeMounted");

QString text(const char *key)
{
    return HCLocalizedString(QLatin1String(key));
}

} // namespace

// Null without a session, so callers test the result before using it.
OVWifi *LocalBackupViewController::wifiController() const
{
    Session *current = session();
    return current ? current->state().wifiController() : nullptr;
}

// Looked up at each call rather than kept, so the files follow the session in use.
AccountFiles &LocalBackupViewController::files() const
{
    return AccountFiles::of(session());
}

// --- The pop-up ---

void LocalBackupViewController::addMenuItem(const QString &title, bool wifi)
{
    if (mVolumes.findText(title) >= 0)
        return;
    // Inserting into an empty combo box makes the new entry current; the blocker keeps that from
    // being signalled as a choice.
    const QSignalBlocker quiet(&mVolumes);
    if (wifi)
        mVolumes.addItem(LocalDestinationModel::wifiRow(title).value(QStringLiteral("imageIcon")).value<QIcon>(), title);
    else
        mVolumes.addItem(title);
}

void LocalBackupViewController::removeMenuItems(const QString &title)
{
    const QSignalBlocker quiet(&mVolumes);
    // The title is searched for again after each removal, because the later entries have moved up
    // by one.
    for (int index = mVolumes.findText(title); index >= 0; index = mVolumes.findText(title))
        mVolumes.removeItem(index);
}

void LocalBackupViewController::selectMenuItem(const QString &title)
{
    const QSignalBlocker quiet(&mVolumes);
    // findText gives -1 for a title that is not listed, which leaves the pop-up with nothing
    // selected.
    mVolumes.setCurrentIndex(mVolumes.findText(title));
}

QList<QVariantMap> LocalBackupViewController::volumesDetails() const
{
    return mDestinations->rows();
}

// Rebuilds the pop-up and the model from the folders under the mount root, the added shares, the
// ejected destination and the Wi-Fi rows. The two orders can differ, because the drives recorded
// as Wi-Fi shares are moved to the end in the menu only.
void LocalBackupViewController::addVolumesToPopupButton()
{
    const QString root = platform::MountRoot::path();
    // Real folders only: a link anyone can make under the mount root is no drive.
    const QStringList names = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
    QVariantMap writability;
    QList<QVariantMap> rows;
    QStringList titles;
    // The shares the desktop's mounter put elsewhere are volumes too.
    const QStringList shares = platform::MountRoot::addedVolumes();
    const QSet<QString> added(shares.cbegin(), shares.cend());
    QStringList volumes = names;
    // Merges both sources without duplicates. With folders A and B and added shares B and C,
    // volumes becomes A, B, C; B is listed once, and its path comes from volumePath because it is
    // in added.
    QSet<QString> seen(names.cbegin(), names.cend());
    for (const QString &share : shares) {
        if (!seen.contains(share)) {
            seen.insert(share);
            volumes << share;
        }
    }
    for (const QString &name : std::as_const(volumes)) {
        // The name is joined to a path and used as a key below, so one that is not a single plain
        // component is left out of the menu, the model and the writability list.
        if (!TextFormat::isPlainPathComponent(name))
            continue;
        const QString path = added.contains(name) ? platform::MountRoot::volumePath(name) : root + QLatin1Char('/') + name;
        writability.insert(name, isWritable(path) ? QStringLiteral("1") : QStringLiteral("0"));
        rows << LocalDestinationModel::volumeRow(name);
        titles << name;
    }
    LocalDriveFiles::writeWritability(files(), writability);
    const QStringList wifiDrives = LocalDriveFiles::wifiDriveNames(LocalDriveFiles::readWifiDriveFile(files()));
    {
        // The names are distinct: one insertion for all of them.
        const QSignalBlocker quiet(&mVolumes);
        mVolumes.clear();
        mVolumes.addItems(titles);
    }
    // The ejected destination stays offered until it comes back or another
    // is chosen.
    if (!mLastUnmounted.isEmpty() && !seen.contains(mLastUnmounted)) {
        addMenuItem(mLastUnmounted, false);
        rows << LocalDestinationModel::volumeRow(mLastUnmounted);
    }
    addWifiNameToList();
    // The shares mounted from Wi-Fi destinations go to the end of the menu.
    for (const QString &drive : wifiDrives) {
        // Taking the entry out and adding it again puts it last: a menu of X, W, Y with W recorded
        // as a Wi-Fi drive becomes X, Y, W. The icon is read first because the removal discards
        // it.
        const int index = mVolumes.findText(drive);
        if (index < 0)
            continue;
        const QSignalBlocker quiet(&mVolumes);
        const QIcon icon = mVolumes.itemIcon(index);
        mVolumes.removeItem(index);
        mVolumes.addItem(icon, drive);
    }
    // Clearing and refilling the pop-up lost its selection, so it is restored by name.
    selectMenuItem(mLocalVolumeName);
    mDestinations->setRows(rows + mWifiDevices);
}

// --- The Wi-Fi network row ---

void LocalBackupViewController::addWifiNameToList()
{
    // Puts the current network in the menu and in mWifiDevices but not in the model.
    // addVolumesToPopupButton passes mWifiDevices to setRows afterwards, so this has to run before
    // that step.
    OVWifi *wifi = wifiController();
    if (!wifi || !wifi->isWifiDeviceExists())
        return;
    const QString ssid = wifi->getWifiName1();
    if (ssid.isEmpty())
        return;
    if (!TextFormat::isPlainPathComponent(ssid)) {
        trace(QStringLiteral("Wi-Fi network not offered as a destination: its name is not one plain name"));
        return;
    }
    if (!containsRow(mWifiDevices, ssid))
        mWifiDevices << LocalDestinationModel::wifiRow(ssid);
    addMenuItem(ssid, true);
}

bool LocalBackupViewController::containsRow(const QList<QVariantMap> &rows, const QString &name)
{
    for (const QVariantMap &row : rows) {
        if (LocalDestinationModel::nameOf(row) == name)
            return true;
    }
    return false;
}

// The item is added on the controller's own thread: at once when the caller is already there,
// otherwise queued to it. The name is captured by value, so a queued call does not depend on the
// caller's string.
void LocalBackupViewController::addWifiDeviceToList(const QString &networkName)
{
    if (networkName.isEmpty())
        return;
    QMetaObject::invokeMethod(this, [this, networkName] { addNewWifiDeviceItem(networkName); },
                              QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

void LocalBackupViewController::addNewWifiDeviceItem(const QString &networkName)
{
    OVWifi *wifi = wifiController();
    // With a Wi-Fi controller the name it reports now is used, since the passed one may have aged
    // in the queue; networkName serves only when there is no controller.
    const QString ssid = wifi ? wifi->getWifiName1() : networkName;
    if (ssid.isEmpty() || !TextFormat::isPlainPathComponent(ssid)) {
        trace(QStringLiteral("Wi-Fi network not offered as a destination: no network or a name that is not one plain name"));
        return;
    }
    const QVariantMap row = LocalDestinationModel::wifiRow(ssid);
    if (!containsRow(mWifiDevices, ssid))
        mWifiDevices << row;
    if (mVolumes.findText(networkName) < 0) {
        addMenuItem(ssid, true);
        if (mDestinations->indexOf(ssid) < 0)
            mDestinations->append(row);
    }
}

// Follows the same threading as addWifiDeviceToList, and an empty name is ignored.
void LocalBackupViewController::removeWifiDeviceFromList(const QString &networkName)
{
    if (networkName.isEmpty())
        return;
    QMetaObject::invokeMethod(this, [this, networkName] { removeWifiItem(networkName); },
                              QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

// The name has to leave all three holders. A row left in mWifiDevices would return to the model at
// the next addVolumesToPopupButton.
void LocalBackupViewController::removeWifiItem(const QString &networkName)
{
    removeMenuItems(networkName);
    mDestinations->removeAll(networkName);
    mWifiDevices.erase(std::remove_if(mWifiDevices.begin(), mWifiDevices.end(),
                                      [&networkName](const QVariantMap &row) {
                                          return LocalDestinationModel::nameOf(row) == networkName;
                                      }),
                       mWifiDevices.end());
}

// Created at the first search. Code that only closes a search or asks about it tests
// mWifiDriveSearch instead, so that it does not create one.
WifiDriveSearch *LocalBackupViewController::wifiDriveSearch()
{
    if (!mWifiDriveSearch) {
        mWifiDriveSearch = new WifiDriveSearch(this);
        connect(mWifiDriveSearch, &WifiDriveSearch::driveFound, this, [this](const QVariantMap &row) { wifiDriveFound(row); });
        connect(mWifiDriveSearch, &WifiDriveSearch::searchingChanged, this,
                [this](bool searching) { showWifiDriveSearching(searching); });
    }
    return mWifiDriveSearch;
}

void LocalBackupViewController::routerConnectedWifiDevices()
{
    wifiDriveSearch()->routerConnectedWifiDevices();
}

void LocalBackupViewController::refreshWifiDeviceLocation()
{
    routerConnectedWifiDevices();
}

// A drive reported again is dropped by name, so repeated searches do not double its row. Found
// drives go to the model alone: they are not added to the pop-up or to mWifiDevices.
void LocalBackupViewController::wifiDriveFound(const QVariantMap &row)
{
    const QString name = LocalDestinationModel::nameOf(row);
    if (containsRow(mDestinations->rows(), name))
        return;
    mDestinations->append(row);
}

void LocalBackupViewController::showWifiDriveSearching(bool searching)
{
    // Nothing is lost without a window, because localBackupLocation asks the search for its state
    // when it creates one.
    if (!mLocationWindow)
        return;
    mLocationWindow->showSearching(searching);
}

// --- Mounts and unmounts ---

void LocalBackupViewController::monitorVolumes()
{
    // The watcher also marks that monitoring has begun, so a second call neither rescans nor
    // connects the signals twice.
    if (mMountWatcher)
        return;
    // Drives that came or went since the set-up, and the account's own view
    // of them, before the watcher reports the next change.
    addVolumesToPopupButton();
    mMountWatcher = new platform::MountWatcher(this);
    connect(mMountWatcher, &platform::MountWatcher::volumeDidMount, this,
            [this](const QVariantMap &userInfo) { updateVolumes(true, userInfo); });
    connect(mMountWatcher, &platform::MountWatcher::volumeDidUnmount, this,
            [this](const QVariantMap &userInfo) { updateVolumes(false, userInfo); });
}

// Handles both kinds of report. With the mount root /media/u, a device path of /media/u/Disk is
// accepted, while /media/u/a/b is ignored because its parent folder is /media/u/a.
void LocalBackupViewController::updateVolumes(bool mounted, const QVariantMap &userInfo)
{
    const QString devicePath = userInfo.value(QStringLiteral("NSDevicePath")).toString();
    const QString name = platform::MountRoot::volumeName(devicePath);
    // Only volumes of the mount root can be reached as "<root>/<name>".
    if (!TextFormat::isPlainPathComponent(name)
        || QDir::cleanPath(QFileInfo(devicePath).absolutePath()) != QDir::cleanPath(platform::MountRoot::path()))
        return;
    if (mounted)
        volumeDidMount(name);
    else
        volumeDidUnmount(name, devicePath);
    emit selectLocalRestoreDestinationRequested();
}

// Reached from the mount watcher and from wifiMountEnded. It lists the volume if it is new and,
// while a Wi-Fi mount is pending, also makes it the destination. Since the pending mark is then
// cleared, a second report of the same share is an ordinary mount.
void LocalBackupViewController::volumeDidMount(const QString &name)
{
    LocalDriveFiles::setWritability(files(), name, isWritable(platform::MountRoot::volumePath(name)));
    mLatestDrive = name;
    if (mWifiVolumeClicked) {
        OVWifi *wifi = wifiController();
        const QString ssid = wifi ? wifi->getWifiName1() : QString();
        LocalDriveFiles::recordWifiShare(files(), name, ssid);
    }
    if (mDestinations->indexOf(name) < 0) {
        addMenuItem(name, false);
        mDestinations->append(LocalDestinationModel::volumeRow(name));
    }
    // A drive that came back is an ordinary row again; with the mark left set,
    // removeLastSeletedVolumeFromMenu would take it out of the list.
    if (mLastUnmounted == name)
        mLastUnmounted.clear();
    if (mWifiVolumeClicked) {
        setMLocalVolume(name);
        // Cleared before the signal goes out, so that a mount handled in response is not taken as
        // the share too.
        mWifiVolumeClicked = false;
        recordDestinationChoice(name);
        emit destinationDriveSelected({{kWifiVolumeMounted, true}});
    }
}

// With B chosen, unmounting A removes A from the menu and the model and selects B again.
// Unmounting B itself removes nothing: mLastUnmounted becomes B, and the next
// addVolumesToPopupButton uses it to keep B on offer.
void LocalBackupViewController::volumeDidUnmount(const QString &name, const QString &devicePath)
{
    if (name != mLocalVolumeName) {
        mLastUnmounted.clear();
        mDestinations->removeFirst(name);
        removeMenuItems(name);
        selectMenuItem(mLocalVolumeName);
        emit destinationDriveSelected({{QStringLiteral("UnmountedVolumnPath"), devicePath}});
        return;
    }
    // The destination went away: it stays listed, so that the user still sees it.
    emit destinationVolumeEjected();
    mLastUnmounted = name;
}

// --- The ejected destination ---

void LocalBackupViewController::addLastSelectedDestinationVolumeIfEjected(const QString &name)
{
    if (name.isEmpty())
        return;
    // Only a drive already in the list becomes mLocalVolumeName. A missing one is added and shown
    // as selected, and mLastUnmounted keeps it through a rebuild until volumeDidMount sees it
    // return.
    if (mDestinations->indexOf(name) >= 0) {
        mLocalVolumeName = name;
        return;
    }
    mLastUnmounted = name;
    addMenuItem(name, false);
    selectMenuItem(name);
    mDestinations->append(LocalDestinationModel::volumeRow(name));
}

void LocalBackupViewController::removeLastSeletedVolumeFromMenu()
{
    if (mLastUnmounted.isEmpty())
        return;
    removeMenuItems(mLastUnmounted);
    mDestinations->removeAll(mLastUnmounted);
    // Cleared last, because both removals are given this member as the name to remove.
    mLastUnmounted.clear();
}

// --- Choosing a destination ---

void LocalBackupViewController::setMLocalVolume(const QString &name)
{
    // Stores and shows the choice but does not act on it. That lets volumeDidMount use it without
    // starting another mount, while the other callers go on to clickedDestMenu.
    mLocalVolumeName = name;
    selectMenuItem(name);
    mDestinationPath.setText(name);
    mDestinationPath.setToolTip(name);
}

// The window's row has to be deselected before clickedDestMenu, which reads the address from it
// and would otherwise mount that drive instead of the one picked in the pop-up.
void LocalBackupViewController::popUpItemChosen(int index)
{
    if (index < 0)
        return;
    // A row the location window kept selected is no longer the choice.
    if (mLocationWindow)
        mLocationWindow->selectRow(-1);
    setMLocalVolume(mVolumes.itemText(index));
    clickedDestMenu();
}

void LocalBackupViewController::recordDestinationChoice(const QString &name)
{
    const QString statePath = files().pathOf(ApplicationFile::MultiplePCStateFilePath);
    // An empty result ends the update, so a state list that could not be read is not replaced by
    // one holding this user alone.
    std::optional<QVariantMap> states = SessionValues::readForRewrite(statePath);
    if (!states)
        return;
    const QString user = User::sharedUser()->UserName();
    QVariantMap entry = states->value(user).toMap();
    // An entry without MultipleMacFolderName is left as it is, and an unchanged name causes no
    // write.
    if (!entry.contains(QStringLiteral("MultipleMacFolderName")) || entry.value(QStringLiteral("LocalBackupPath")) == name)
        return;
    entry.insert(QStringLiteral("LocalBackupPath"), name);
    states->insert(user, entry);
    files().writeList(statePath, *states);
}

void LocalBackupViewController::setVolumesPopUpEnabled(bool enabled)
{
    // mFromWifi is true while a mount is pending, so a request to enable the pop-up has no effect
    // until the mount ends.
    mVolumes.setEnabled(enabled && !mFromWifi);
}

// Sets the pop-up directly, without the mFromWifi check of setVolumesPopUpEnabled, and shows the
// progress bar exactly while the controls are off. clickedDestMenu and wifiMountEnded use it as a
// pair around a mount.
void LocalBackupViewController::setMountingControlsEnabled(bool enabled)
{
    mVolumes.setEnabled(enabled);
    if (mLocationWindow)
        mLocationWindow->backupDestinationWindowOkButton()->setEnabled(enabled);
    mMountProgress.setVisible(!enabled);
}

// Sorts the choice into three cases. A window row with an IpAddress mounts that device. A name
// equal to the current network's, with no address, mounts with an empty device. Anything else is a
// plain volume, recorded and announced at once. Without a location window no address can be found,
// so only the last two apply.
void LocalBackupViewController::clickedDestMenu()
{
    const QString name = mLocalVolumeName;
    QString address;
    if (mLocationWindow) {
        const int row = mLocationWindow->selectedRow();
        if (row >= 0)
            address = mDestinations->rows().at(row).value(QStringLiteral("IpAddress")).toString();
    }
    OVWifi *wifi = wifiController();
    const bool network = wifi && !name.isEmpty() && address.isEmpty() && name == wifi->getWifiName1();
    if (address.isEmpty() && !network) {
        recordDestinationChoice(name);
        emit destinationDriveSelected({});
        return;
    }
    mFromWifi = true;
    // Set before the mount starts, so that a volume report arriving ahead of the callback is
    // already taken as the share.
    mWifiVolumeClicked = true;
    setMountingControlsEnabled(false);
    // Reached with an address but no Wi-Fi controller. It ends as a failed mount, which enables
    // the controls again and drops the pending mark.
    if (!wifi) {
        wifiMountEnded(false, QString());
        return;
    }
    // The network row mounts the router's share: no drive stays selected.
    wifi->setSelectedWifiDevice(address.section(QLatin1Char(':'), 0, 0));
    // The callback may come after this controller is gone; the guarded pointer is null then and
    // the result is dropped.
    QPointer<LocalBackupViewController> guard(this);
    wifi->mountDevice([guard](bool mounted, const QString &mountPoint) {
        if (guard)
            guard->wifiMountEnded(mounted, mountPoint);
    });
}

// Ends the wait begun in clickedDestMenu, in one of three ways. A failure clears the pending mark
// and tells the user. A share with a name that is still pending goes to volumeDidMount. Otherwise
// only the signal at the end is sent.
void LocalBackupViewController::wifiMountEnded(bool mounted, const QString &mountPoint)
{
    mWifiDriveName = LocalDriveFiles::readWifiDriveFile(files());
    const QStringList names = LocalDriveFiles::wifiDriveNames(mWifiDriveName);
    mFromWifi = false;
    setMountingControlsEnabled(true);
    // The desktop's mounter may put the share outside the mount root: it is
    // a volume under its share's name from now on.
    const QString share = mountPoint.isEmpty() ? QString() : platform::ShareMounter::shareName(mountPoint);
    // A named share counts as mounted only if it can also be registered as a volume. With an empty
    // mount point there is no name to check, and this step is passed over.
    if (mounted && !share.isEmpty()
        && (!TextFormat::isPlainPathComponent(share) || !platform::MountRoot::addVolume(share, mountPoint))) {
        trace(QStringLiteral("Wi-Fi share not taken as a destination: its name is not one plain name or another "
                             "volume has it"));
        // From here on the case is treated as a failed mount, so the branch below also clears the
        // pending mark.
        mounted = false;
    }
    if (!mounted) {
        // Without this the next volume mounted, whatever it is, would be
        // taken as the Wi-Fi share.
        mWifiVolumeClicked = false;
        if (!names.isEmpty() && mVolumes.findText(names.last()) >= 0)
            selectMenuItem(names.last());
        emit destinationDriveSelected({});
        if (Session *current = session())
            current->askUserWithTitle(text("Unable to mount the Wi-Fi drive. Please check that it is on and try again."),
                                      text("ApplicationFullName"), {text("OK")});
        return;
    }
    for (const QString &drive : names) {
        const int row = mDestinations->indexOf(drive);
        if (row >= 0) {
            mDestinations->moveToEnd(row);
            mLocalVolumeName = names.last();
            break;
        }
    }
    // An empty gateway leaves the stored address unchanged.
    const QString gateway = OVWifi().getdefaultgateway();
    if (!gateway.isEmpty())
        platform::AtomicFile::write(SessionValues::keyPath(QStringLiteral("WifiDeviceAddress")), gateway.toUtf8());
    // The share is the destination now, whether or not the mount table
    // ever tells of it (the desktop's mounter does not).
    if (mWifiVolumeClicked && !share.isEmpty()) {
        // volumeDidMount sends the WifiVolumeMounted signal itself while the mark is set; going on
        // past this branch would send it twice.
        volumeDidMount(share);
        return;
    }
    // Reached when the watcher's report has already taken the share, or when no mount point was
    // given. In the second case mWifiVolumeClicked can still be set, and the next volume reported
    // is then taken as the share.
    emit destinationDriveSelected({{kWifiVolumeMounted, true}});
}

// --- The location window ---

LocalBackupLocationWindow *LocalBackupViewController::localBackupLocation()
{
    if (!mLocationWindow) {
        // The window gets the same model that the mount reports change, so it needs no list of its
        // own.
        mLocationWindow = new LocalBackupLocationWindow(mDestinations, isViewLoaded() ? view()->window() : nullptr);
        // A window first opened during a mount starts with OK disabled, since
        // setMountingControlsEnabled could not reach it earlier.
        mLocationWindow->backupDestinationWindowOkButton()->setEnabled(!mFromWifi);
        connect(mLocationWindow, &QDialog::accepted, this, [this] { selectVolume(); });
        connect(mLocationWindow, &QDialog::rejected, this, [this] { closeVolumeWindow(); });
        connect(mLocationWindow, &LocalBackupLocationWindow::refreshRequested, this,
                [this] { refreshWifiDeviceLocation(); });
        // Picks up a search that began before the window existed.
        showWifiDriveSearching(mWifiDriveSearch && mWifiDriveSearch->isSearching());
    }
    return mLocationWindow;
}

void LocalBackupViewController::localBackupVolumes()
{
    if (User::sharedUser()->isZarnUser())
        routerConnectedWifiDevices();
    showLocalBackupLocation();
}

void LocalBackupViewController::showLocalBackupLocation()
{
    LocalBackupLocationWindow *window = localBackupLocation();
    // A destination that is not listed gives a negative index, and popUpItemChosen likewise passes
    // -1 to leave no row selected.
    window->selectRow(mDestinations->indexOf(mLocalVolumeName));
    window->open();
    window->raise();
    window->activateWindow();
}

void LocalBackupViewController::selectVolume()
{
    LocalBackupLocationWindow *window = localBackupLocation();
    const int row = window->selectedRow();
    // The row stays selected here, unlike in closeVolumeWindow, because clickedDestMenu still
    // reads the IpAddress from it.
    window->hide();
    if (mWifiDriveSearch)
        mWifiDriveSearch->closeconnection();
    // Accepting without a row keeps the earlier destination; the search is closed by then in
    // either case.
    if (row < 0)
        return;
    // The pop-up shows the window's choice (or nothing, for a drive it does
    // not list) and the account remembers it.
    setMLocalVolume(LocalDestinationModel::nameOf(mDestinations->rows().at(row)));
    clickedDestMenu();

    const QString devicePath = files().pathOf(ApplicationFile::DeviceInfoPath);
    if (QFileInfo::exists(devicePath)) {
        // A device list that cannot be read becomes an empty map, so the id and the server root
        // are passed on as empty strings.
        const QVariantMap device = files().readList(devicePath).value_or(QVariantMap());
        createDBPathsXML(device.value(QStringLiteral("device_id")).toString(),
                         device.value(QStringLiteral("server_root")).toString());
        emit getNickNameRequested();
    }
}

void LocalBackupViewController::closeVolumeWindow()
{
    if (mWifiDriveSearch)
        mWifiDriveSearch->closeconnection();
    if (mLocationWindow) {
        // A row left selected after a cancel would give its address to a later clickedDestMenu.
        mLocationWindow->volumesTableView()->clearSelection();
        mLocationWindow->hide();
    }
}

void LocalBackupViewController::selectVolumeRow()
{
    localBackupLocation()->selectRow(mDestinations->indexOf(mLocalVolumeName));
}

// The argument is used as a volume name, not as a file path: it is matched against menu titles and
// row names. The row is selected before clickedDestMenu so that a Wi-Fi drive's address can be
// found.
void LocalBackupViewController::setLocalBackupUI(const QString &path)
{
    setMLocalVolume(path);
    selectVolumeRow();
    clickedDestMenu();
}

// --- The drive index ---

void LocalBackupViewController::createDBPathsXML(const QString &wrappedId, const QString &serverRoot)
{
    HCBackupProgressLogger::progressLogger()->logInteractiveTraceFlush(QStringLiteral("start create dbpaths.xml"), true);
    Session *current = session();
    const QString path = DeviceDBPathsWriter::indexPath();
    if (path.isEmpty()) {
        trace(QStringLiteral("Drive index not written: no drive is chosen"));
        return;
    }
    const DeviceDBPathsWriter::Entry entry = DeviceDBPathsWriter::entryFor(
        wrappedId, serverRoot, User::sharedUser()->UserName(), current ? current->mpcName() : QString());
    // A failed write is traced and not returned, so selectVolume asks for the nickname either way.
    QString error;
    if (!DeviceDBPathsWriter::write(path, entry, &error))
        trace(QStringLiteral("Could not write the drive index: %1").arg(error));
}

// --- Backup type and the container ---

void LocalBackupViewController::changeBackupType(int tag)
{
    // Only tag 0 announces the online type; the steps after this branch run for every tag.
    if (tag == 0) {
        selectLocalBackupStateCell(0);
        emit onlineBackupTypeChosen();
    }
    if (mLocalTreeView)
        mLocalTreeView->dismissSaveChanges();
    if (session() && session()->state().mBackupRunning())
        emit onlineProgressHiddenRequested();
    // This swaps the views only and does not stop the running job.
    if (mBackupRunningFlag) {
        mLocalProgressView.hide();
        mDummyView.show();
    }
}

void LocalBackupViewController::expendCollapseBtnAction()
{
    files().updateExpandFlags({{QStringLiteral("IsExpanded"), QStringLiteral("YES")}});
    emit expandOnlineBoxRequested();
}

void LocalBackupViewController::setControlsStatus(bool enabled)
{
    mControlsEnabled = enabled;
    // Holds the same value as mControlsEnabled, so true goes with an enabled table.
    mDisableUI = enabled;
    mSetTable->setEnabled(enabled);
}
