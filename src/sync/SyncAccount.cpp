/*
 * Signs the current account in to the sync service and turns the replies into the details file.
 * Control runs as a chain of asynchronous requests: performSyncLogin asks for the credentials,
 * their reply starts the details request, and that reply completes the entries and writes the
 * files. The entries gather in mSyncUserDetails on the way, so later steps rely on earlier ones. A
 * reply is matched to its step by comparing the sending client with the three client slots.
 * Creating an account joins the chain by starting the sign-in again. Two session flags and
 * mIsFromLogin decide whether a sign-in may start and what the pane hears.
 */
#include "sync/SyncAccount.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "foundation/core/TextExtensions.h"
#include "foundation/net/ScriptController.h"
#include "platform/AtomicFile.h"
#include "platform/MainBundle.h"
#include "platform/PropertyList.h"
#include "session/AccountFiles.h"
#include "session/ReadForRewrite.h"
#include "session/Session.h"
#include "session/SessionState.h"
#include "session/SessionValues.h"
#include "sync/SyncFolderRules.h"
#include "sync/SyncViewController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

// The reply keys a details file takes from the credentials reply.
const QString kSyncUser = QStringLiteral("OrvaneSync username");
const QString kSyncPassword = QStringLiteral("OrvaneSync password");
const QString kContainer = QStringLiteral("Sync container path");

// A key missing from a reply arrives here as an invalid variant, reads as an empty string and so
// never matches. Callers need no separate check for presence.
bool containsText(const QVariant &value, const QString &text, Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive)
{
    const QString string = value.toString();
    return !string.isEmpty() && string.contains(text, sensitivity);
}

bool equalsText(const QVariant &value, const QString &text)
{
    return value.toString().compare(text, Qt::CaseInsensitive) == 0;
}

// A value the service wraps in markup: what comes before the first "><".
QString cutAtMarkup(const QString &value)
{
    // "bob></login>" has "><" at index 3, so the result is "bob". A value without the pair comes
    // back unchanged.
    const int cut = value.indexOf(QStringLiteral("><"));
    return cut < 0 ? value : value.left(cut);
}

// A reply for the trace: credential fields left out.
QString forTrace(const QVariant &object)
{
    // Only a map can be filtered by key. Anything else is reduced to its type name, so its content
    // cannot slip into the trace unfiltered.
    if (object.typeId() != QMetaType::QVariantMap)
        return QStringLiteral("<%1>").arg(QString::fromLatin1(object.typeName() ? object.typeName() : "nothing"));
    QStringList entries;
    const QVariantMap map = object.toMap();
    for (auto it = map.begin(); it != map.end(); ++it) {
        // The key is lowered first so that the four fragments match in whatever case the service
        // uses: "password_sync" is dropped because of "pass". A new credential field whose name
        // has none of these fragments must be added to the test, or it would be traced.
        const QString key = it.key().toLower();
        if (key.contains(QLatin1String("pass")) || key.contains(QLatin1String("pwd"))
            || key.contains(QLatin1String("key")) || key.contains(QLatin1String("token")))
            continue;
        entries << QStringLiteral("%1 = %2").arg(it.key(), it.value().toString());
    }
    return QStringLiteral("{%1}").arg(entries.join(QStringLiteral("; ")));
}

void putWhenPresent(QVariantMap &details, const QString &key, const QVariant &value)
{
    // A missing or null value leaves the entry as it was, so an incomplete reply does not blank
    // something stored earlier.
    if (value.isValid() && !value.isNull())
        details.insert(key, value);
}

} // namespace

SyncAccount::SyncAccount(Session *session, QObject *parent)
    : QObject(parent)
    , mSession(session)
{
}

// Defined here because the header only forward-declares ScriptController, and the unique_ptr
// members need the complete type to delete it.
SyncAccount::~SyncAccount() = default;

QString SyncAccount::failedToEnableText()
{
    return QStringLiteral("Failed to enable sync. Try again.");
}

bool SyncAccount::isPerformSyncLogingCalledOnce() const
{
    // Without a session the flag reads as false, and the setter below drops the value. The enable
    // flag follows the same rule.
    return mSession && mSession->state().flags.isPerformSyncLogingCalledOnce;
}

void SyncAccount::setIsPerformSyncLogingCalledOnce(bool value)
{
    if (mSession)
        mSession->state().flags.isPerformSyncLogingCalledOnce = value;
}

bool SyncAccount::handleSyncEnable() const
{
    return mSession && mSession->state().flags.handleSyncEnable;
}

void SyncAccount::setHandleSyncEnable(bool value)
{
    if (mSession)
        mSession->state().flags.handleSyncEnable = value;
}

SyncStateFiles SyncAccount::files() const
{
    // The lambda keeps a plain pointer to the session's AccountFiles, so the returned object must
    // not be used after that one is gone.
    AccountFiles *accountFiles = &AccountFiles::of(mSession);
    return SyncStateFiles([accountFiles](int number) { return accountFiles->pathOf(number); });
}

QString SyncAccount::userName() const
{
    return User::sharedUser()->UserName();
}

QString SyncAccount::keyForRequests() const
{
    User *user = User::sharedUser();
    // An account on the default key sends the word "default" instead of its stored key. The
    // credentials request and the creation request both take the key from here.
    return user->isDefaultKey() ? QStringLiteral("default") : user->PrivateKey();
}

void SyncAccount::trace(const QString &text) const
{
    SessionValues::trace(text);
}

ScriptController *SyncAccount::newClient(std::unique_ptr<ScriptController> &slot)
{
    // A client may be replaced from inside its own callback.
    if (slot)
        slot.release()->deleteLater();
    // The slot owns the new client; the returned pointer is only borrowed. Once the slot is
    // refilled, a late success from the old client matches no slot and is ignored.
    slot = std::make_unique<ScriptController>();
    slot->setDelegate(this);
    return slot.get();
}

// --- Sync sign-in ---

void SyncAccount::performSyncLogin()
{
    // The flag makes repeated calls harmless while a sign-in has already been started in this
    // session. Code that wants another run, such as handleCreationReply, has to clear it first.
    if (isPerformSyncLogingCalledOnce())
        return;
    setIsPerformSyncLogingCalledOnce(true);
    // This clears the mark under the lower-case name, while the test below looks under the name as
    // it is spelled. For "Ann" the entry "ann" is reset, but a true entry "Ann" still stops the
    // sign-in. For "ann" both are the same entry.
    resetUnlinkStatus();
    // The sync daemon may have marked the account under the name as the
    // account model holds it.
    const QVariantMap unlink = files().read(SyncStateFiles::Unlink);
    if (unlink.contains(userName()) && unlink.value(userName()).toBool())
        return;
    // Both clients are made now, although the second is used only when the credentials arrive.
    // handleCredentialsReply calls syncDetails without a null check and depends on this.
    newClient(syncUserPassword);
    newClient(syncDetails);
    User *user = User::sharedUser();
    // Assigning a whole new map drops the entries of an earlier sign-in, so one account's servers
    // or plan cannot end up in another's details file. The password and private key go in only in
    // their encrypted form, while the request below takes the values as the user object returns
    // them.
    mSyncUserDetails = QVariantMap{
        {QStringLiteral("Orvane username"), user->UserName().toLower()},
        {QStringLiteral("Orvane password"), TextExtensions::encryptedString(user->Password())},
        {QStringLiteral("isDefaultKey"), user->isDefaultKey()},
        {QStringLiteral("Orvane privateKey"), TextExtensions::encryptedString(user->PrivateKey())},
    };
    syncUserPassword->GetOrvanesyncAccountUsernameAndPasswordPwdPrivateKey(user->UserName(), user->Password(),
                                                                          keyForRequests());
}

void SyncAccount::createSyncUser()
{
    // A fresh client per request lets the reply be recognised by its address, and makes an earlier
    // creation request's late success count for nothing.
    newClient(createSyncAccount);
    User *user = User::sharedUser();
    createSyncAccount->CreateOrvaneSyncAccountPwdPrivateKey(user->UserName(), user->Password(), keyForRequests());
}

void SyncAccount::resetUnlinkStatus()
{
    const QString path = files().pathOf(SyncStateFiles::Unlink);
    const QString key = userName().toLower();
    // The file is written only when the mark is actually true. A missing entry reads as false and
    // is not added.
    if (SyncStateFiles::readPath(path).value(key).toBool())
        SyncStateFiles::setValueAt(path, key, false);
}

// --- Replies ---

void SyncAccount::didScriptControllerFinishedSuccessfullyWithObject(const QVariant &object,
                                                                   ScriptController *controller)
{
    // An unused slot also yields a null pointer, so a null sender would otherwise be taken for the
    // reply of a request that was never made.
    if (!controller)
        return;
    if (controller == createSyncAccount.get())
        handleCreationReply(object.toMap());
    else if (controller == syncUserPassword.get())
        handleCredentialsReply(object.toMap());
    else if (controller == syncDetails.get())
        handleDetailsReply(object);
    else
        return;
    // Sent after the handler returns. A handler may itself have started the next request, so the
    // signal means that one reply is done, not that the sign-in is complete.
    emit replyHandled();
}

void SyncAccount::handleCreationReply(const QVariantMap &reply)
{
    const QVariant desc = reply.value(QStringLiteral("desc"));
    // Success is announced in "res" but an error in "message", so the two are tested under
    // different keys. The explanation is in "desc" in both cases.
    if (equalsText(reply.value(QStringLiteral("res")), QStringLiteral("SUCCESS"))) {
        if (containsText(desc, QStringLiteral("CONFIGURED SUCCESSFULLY"))) {
            trace(QStringLiteral("Sync account configuration completed"));
            // performSyncLogin returns at once while this flag is set, so it has to be cleared
            // before the call. The sign-in is repeated because only the credentials reply brings
            // the new account's user name and password.
            setIsPerformSyncLogingCalledOnce(false);
            performSyncLogin();
        }
        return;
    }
    if (!equalsText(reply.value(QStringLiteral("message")), QStringLiteral("ERROR")))
        return;
    if (equalsText(desc, QStringLiteral("INVALID USER"))) {
        trace(QStringLiteral("Sync configuration failed due to Invalid Orvane username"));
    } else if (equalsText(desc, QStringLiteral("INVALID PASSWORD"))) {
        trace(QStringLiteral("Sync configuration failed due to Invalid Orvane password"));
    } else if (equalsText(desc, QStringLiteral("INVALID PARAMETERS"))) {
        trace(QStringLiteral("Sync configuration failed due to Invalid email address or password"));
    } else if (containsText(desc, QStringLiteral("ALREADY CONFIGURED"))) {
        // An account that already exists is as good as one just created: the sign-in starts again,
        // and the return keeps the pane from showing the failure text below.
        trace(QStringLiteral("Sync user account is already configured"));
        setIsPerformSyncLogingCalledOnce(false);
        performSyncLogin();
        return;
    } else {
        trace(QStringLiteral("Login failed. Error: %1").arg(desc.toString()));
    }
    // Reached only by the errors that end the attempt. The pane is a QPointer and becomes null
    // when the pane is destroyed, which can happen while a request is under way.
    if (mSyncViewController)
        mSyncViewController->stopSyncActivateAnimationWithError(failedToEnableText());
}

void SyncAccount::handleCredentialsReply(const QVariantMap &reply)
{
    if (reply.isEmpty())
        return;
    if (containsText(reply.value(QStringLiteral("message")), QStringLiteral("FAILURE"))) {
        trace(QStringLiteral("syncUserPassword failed. Error: %1").arg(reply.value(QStringLiteral("desc")).toString()));
        mIsFromLogin = false;
        return;
    }
    // A reply without a sync user name is not treated as a failure: the pane is given the
    // "Activate" option, and the chain stops before any file is touched.
    if (!reply.contains(QStringLiteral("username_sync"))) {
        mIsFromLogin = false;
        if (mSyncViewController)
            mSyncViewController->loadSyncWindowWithButtonOption(QStringLiteral("Activate"));
        return;
    }
    // Must come before the details request, because setOrvaneSyncAccountDetails later builds
    // "UserAtServer" from the sync user name stored here.
    setplistEntries(reply);

    const SyncStateFiles stateFiles = files();
    const QString lowerName = userName().toLower();
    // No value means the file cannot be rewritten from what was read, so it is left alone rather
    // than replaced by a map holding this one account. Otherwise an account seen for the first
    // time starts as disabled, and an existing choice is kept.
    if (std::optional<QVariantMap> states = stateFiles.readForRewrite(SyncStateFiles::EnableState)) {
        if (!states->contains(lowerName)) {
            states->insert(lowerName, false);
            stateFiles.write(SyncStateFiles::EnableState, *states);
        }
    }
    // The callbacks are set from outside and may be empty. Calling an empty std::function throws,
    // hence the test here and at the other uses.
    if (HCUtility::getTabViewPlanType() == 1 && displaySyncView)
        displaySyncView();
    // The absence of a details file is what counts as first use, so this has to happen before the
    // details reply leads to writeSyncPlist, which creates that file. The marker has no content;
    // only its presence can tell a reader anything.
    if (!stateFiles.exists(SyncStateFiles::Details)) {
        QString error;
        if (!platform::AtomicFile::write(stateFiles.pathOf(SyncStateFiles::FirstUse), QByteArray(),
                                         platform::FileAccess::Shared, &error))
            trace(QStringLiteral("Could not write the first-use marker: %1").arg(error));
    }

    QString syncUser = reply.value(QStringLiteral("username_sync")).toString();
    QString syncPassword = reply.value(QStringLiteral("password_sync")).toString();
    if (syncUser.contains(QStringLiteral("</login>")))
        syncUser = cutAtMarkup(syncUser);
    if (syncPassword.contains(QStringLiteral("</login>")))
        syncPassword = cutAtMarkup(syncPassword);
    // The password stays out of the trace.
    trace(QStringLiteral("Get Details for val1:%1").arg(syncUser));
    // The request takes the password as the reply gave it, apart from the markup cut, and not the
    // encrypted form kept in mSyncUserDetails.
    syncDetails->getAccountDetails(syncUser, syncPassword);
    trace(QStringLiteral("refresh Sync view with new state"));
}

void SyncAccount::setplistEntries(const QVariantMap &reply)
{
    putWhenPresent(mSyncUserDetails, kSyncUser, reply.value(QStringLiteral("username_sync")));
    // The password cannot go through putWhenPresent with its raw value, since it must be encrypted
    // before it reaches the map that is written to disk.
    if (reply.contains(QStringLiteral("password_sync")))
        mSyncUserDetails.insert(kSyncPassword,
                                TextExtensions::encryptedString(reply.value(QStringLiteral("password_sync")).toString()));
    putWhenPresent(mSyncUserDetails, QStringLiteral("Account plan"), reply.value(QStringLiteral("plan")));
    putWhenPresent(mSyncUserDetails, QStringLiteral("Pnsserver"), reply.value(QStringLiteral("pns_sync")));
}

void SyncAccount::handleDetailsReply(const QVariant &object)
{
    // toMap turns any other type into an empty map, so the type is remembered separately. The
    // trace on failure is given the original object and can still name its type.
    const bool isDictionary = object.typeId() == QMetaType::QVariantMap;
    const QVariantMap reply = object.toMap();
    // A reply without the servers cannot make a details file the sync
    // daemon could use: it fails as an error reply does.
    const bool failed = !isDictionary
                        || containsText(reply.value(QStringLiteral("message")), QStringLiteral("FAILURE"),
                                        Qt::CaseSensitive)
                        || reply.value(QStringLiteral("zarnsrvr")).toString().isEmpty()
                        || reply.value(QStringLiteral("zarnsrvrip")).toString().isEmpty();
    if (failed) {
        trace(QStringLiteral("Sync enable Failed %1").arg(forTrace(object)));
        if (mSyncViewController) {
            // Both flags are read before they are cleared below. They describe this one attempt,
            // and leaving either set would make the next details reply act on an old request.
            if (!mIsFromLogin && handleSyncEnable())
                mSyncViewController->handleSyncEnable();
            mSyncViewController->disableSyncInCaseOfLoginFail(mIsFromLogin);
        }
        mIsFromLogin = false;
        setHandleSyncEnable(false);
        return;
    }
    // The order matters: writeSyncPlist saves what mSyncUserDetails holds at that moment, so the
    // servers have to be in the map first. The pane is told only after the files are written.
    setOrvaneSyncAccountDetails(reply);
    writeSyncPlist();
    // A sign-in that came with the account sign-in writes its files without telling the pane.
    // Otherwise the enable flag picks which of the two pane calls is made.
    if (!mIsFromLogin && mSyncViewController) {
        if (handleSyncEnable())
            mSyncViewController->handleSyncEnable();
        else
            mSyncViewController->enableSync();
    }
    mIsFromLogin = false;
    setHandleSyncEnable(false);
}

void SyncAccount::setOrvaneSyncAccountDetails(const QVariantMap &reply)
{
    const QString server = reply.value(QStringLiteral("zarnsrvr")).toString();
    putWhenPresent(mSyncUserDetails, QStringLiteral("IP"), reply.value(QStringLiteral("zarnsrvrip")));
    // Unlike the address above, the web server values may carry trailing markup, which is cut
    // before they are stored.
    if (reply.contains(QStringLiteral("zarnwebsrvrip")))
        mSyncUserDetails.insert(QStringLiteral("zarnwebsrvrip"),
                                cutAtMarkup(reply.value(QStringLiteral("zarnwebsrvrip")).toString()));
    if (reply.contains(QStringLiteral("zarnwebsrvr")))
        mSyncUserDetails.insert(QStringLiteral("zarnwebserver"),
                                cutAtMarkup(reply.value(QStringLiteral("zarnwebsrvr")).toString()));
    // User "bob" on server "s1" gives "bob@s1::halcove". Both values go into one arg call, so a
    // percent sequence inside the user name is not taken for the second placeholder.
    mSyncUserDetails.insert(QStringLiteral("UserAtServer"), QStringLiteral("%1@%2::halcove")
                                                                .arg(mSyncUserDetails.value(kSyncUser).toString(), server));
    mSyncUserDetails.insert(QStringLiteral("Unlink status"), QStringLiteral("0"));
    mSyncUserDetails.insert(QStringLiteral("zarnserver"), server);
    mSyncUserDetails.insert(QStringLiteral("Pause"), QStringLiteral("0"));
    mSyncUserDetails.insert(QStringLiteral("Re-initialize"), QStringLiteral("0"));
    mSyncUserDetails.insert(QStringLiteral("Move in progress"), QStringLiteral("0"));
    // A preliminary path directly under the home folder. handleSyncContainerPath replaces it with
    // the one the folder rules choose, before the details are written.
    mSyncUserDetails.insert(kContainer, QDir::homePath() + QLatin1Char('/') + SyncFolderRules::folderName());
}

// --- The details file ---

QString SyncAccount::syncContainerPathForUser(const QString &, const QString &location) const
{
    const QString mapPath = files().pathOf(SyncStateFiles::FolderMap);
    // Three cases reach the folder rules: no file gives an empty map, a readable file gives its
    // entries, and an unreadable file gives no map at all. Keeping the last apart from the first
    // lets the rules tell "nothing recorded" from "not known".
    std::optional<QVariantMap> map = QVariantMap();
    if (QFileInfo::exists(mapPath)) {
        bool ok = false;
        const QVariantMap read = platform::PropertyList::readDictionary(mapPath, &ok);
        map = ok ? std::optional<QVariantMap>(read) : std::nullopt;
    }
    return SyncFolderRules::syncContainerPath(QDir::homePath(), map, location, userName(),
                                              [](const QString &path) { return QFileInfo::exists(path); });
}

void SyncAccount::handleSyncContainerPath()
{
    // The empty location asks for the folder where it is now, not for a place under a new parent.
    const QString folder = syncContainerPathForUser(userName(), QString());
    if (!QFileInfo::exists(folder) && !QDir().mkpath(folder))
        trace(QStringLiteral("Could not create the Cloud Drive folder %1").arg(folder));
    // The map is keyed by the lower-case account name, like the enable states, so the spelling
    // used at sign-in does not create a second entry.
    const QString owner = mSyncUserDetails.value(QStringLiteral("Orvane username")).toString().toLower();
    SyncStateFiles::setValueAt(files().pathOf(SyncStateFiles::FolderMap), owner, folder);
    mSyncUserDetails.insert(kContainer, folder);
}

void SyncAccount::writeSyncPlist()
{
    const QString previousUser = lastLoggedInUser ? lastLoggedInUser() : QString();
    // Has to run before the details are put together, because it settles the container path that
    // is copied or saved below.
    handleSyncContainerPath();

    const SyncStateFiles stateFiles = files();
    QVariantMap details;
    if (stateFiles.exists(SyncStateFiles::Details)) {
        // An existing file is updated, not replaced. Only the listed entries are taken over, so
        // what others stored there survives: a "Pause" of "1" stays, although mSyncUserDetails
        // holds "0". The status entries set to "0" are therefore starting values for a new file
        // only.
        details = stateFiles.read(SyncStateFiles::Details);
        static const char *const kCopied[] = {"Orvane username", "Orvane password", "OrvaneSync username",
                                              "OrvaneSync password", "Account plan", "isDefaultKey",
                                              "Orvane privateKey", "Sync container path", "IP", "Pnsserver",
                                              "UserAtServer", "zarnwebsrvrip", "zarnwebserver"};
        for (const char *key : kCopied) {
            const QString name = QString::fromLatin1(key);
            if (mSyncUserDetails.contains(name))
                details.insert(name, mSyncUserDetails.value(name));
        }
    } else {
        details = mSyncUserDetails;
    }
    const QString folder = mSyncUserDetails.value(kContainer).toString();
    stateFiles.write(SyncStateFiles::Details, details);
    trace(QStringLiteral("containerPath:%1").arg(folder));

    const QString lowerName = details.value(QStringLiteral("Orvane username")).toString().toLower();
    // When the states cannot be read for rewriting, neither they nor the password change list is
    // touched. A pending password change then stays listed for a later run.
    std::optional<QVariantMap> states = stateFiles.readForRewrite(SyncStateFiles::EnableState);
    if (states && !states->contains(lowerName))
        states->insert(lowerName, false);

    const QString changePath = SyncStateFiles::keyPath(QStringLiteral("OVSyncPassowordChangeFilePath"));
    if (states && !changePath.isEmpty() && QFileInfo::exists(changePath)) {
        std::optional<QVariantMap> changes = SessionValues::readForRewrite(changePath);
        // A listed name means that this account's password was changed. Sync is switched on for
        // it, and the name is removed so that the next run does not switch it on again.
        if (changes && changes->contains(lowerName)) {
            states->insert(lowerName, true);
            changes->remove(lowerName);
            SyncStateFiles::writePath(changePath, *changes, platform::FileAccess::Shared);
            SessionValues::postNotification(HCLocalizedString(QStringLiteral("EnableDisableSync")),
                                            {{QStringLiteral("Operation"), QStringLiteral("EnableSync")}});
            trace(QStringLiteral("Password change case injecting plugin"));
            // The delayed call is scheduled through the session, so without one it is left out.
            if (mSession && injectFinderPluginAfterDelay)
                mSession->afterDelay(5000, injectFinderPluginAfterDelay);
        }
    }
    if (states)
        stateFiles.write(SyncStateFiles::EnableState, *states);
    // Taken after the changes above: an account just added gives false, one from the password
    // change list gives true. If the states were not available for rewriting, a plain lookup is
    // tried, and an unknown state counts as disabled.
    const bool enabled = states ? states->value(lowerName).toBool()
                                : stateFiles.enableStateOf(lowerName).value_or(false);

    if (HCUtility::getTabViewPlanType() == 1 && displaySyncView)
        displaySyncView();
    // An empty previous name, or no callback to ask for it, means there is no user to compare
    // with, and the extension is not restarted.
    if (!previousUser.isEmpty() && previousUser != details.value(QStringLiteral("Orvane username")).toString()) {
        trace(QStringLiteral("user change case injecting plugin"));
        if (injectFinderPluginAfterDelay)
            injectFinderPluginAfterDelay();
    }
    // The old copy and its sidebar entry go first whatever the state is, and come back below only
    // when sync is enabled. A disabled account thus leaves neither behind, and a changed folder
    // does not keep its old entry.
    if (stateFiles.exists(SyncStateFiles::GeneralCopy)) {
        stateFiles.remove(SyncStateFiles::GeneralCopy);
        if (mSyncViewController)
            mSyncViewController->removeFolderFromSideBar();
    }
    if (enabled) {
        if (!stateFiles.write(SyncStateFiles::GeneralCopy, details))
            trace(QStringLiteral("Sync copy to general location failed due to %1")
                      .arg(QStringLiteral("the file could not be written")));
        if (mSyncViewController)
            mSyncViewController->displayFolderOnSidebar();
    }
    trace(QStringLiteral("Sync plist, sync folder reference information are written successfully"));
    afterInstallation(enabled);

    // None of the entries built in this class is called USEDQUOTASIZE, so it is there only if an
    // existing file already had it. A new details file therefore leads to the request for
    // recalculation.
    if (!stateFiles.read(SyncStateFiles::Details).contains(QStringLiteral("USEDQUOTASIZE"))) {
        SessionValues::postNotification(HCLocalizedString(QStringLiteral("RecalQuotaForSync")));
        trace(QStringLiteral("RecalQuotaForSync Notification send"));
    }
}

void SyncAccount::afterInstallation(bool enabled)
{
    // The marker file makes this a one-time step: its presence lets the rest run, and it is
    // deleted straight away so that later sign-ins return early.
    const QString marker = SyncStateFiles::keyPath(QStringLiteral("pluginInstal"));
    if (marker.isEmpty() || !QFileInfo::exists(marker)) {
        trace(QStringLiteral("Not installed app so no nedd to injuct plugin "));
        return;
    }
    // No recursive permission repair here: the folder was made with the
    // modes it needs.
    QFile::remove(marker);
    trace(QStringLiteral("removed installer files stated injuct plugin "));
    trace(QStringLiteral("dict entries:%1 user:%2 isSyncEnabled:%3")
              .arg(files().read(SyncStateFiles::EnableState).size())
              .arg(userName().toLower())
              .arg(enabled ? 1 : 0));
    if (enabled) {
        trace(QStringLiteral("Killing Old FinderPluginApp called"));
        trace(QStringLiteral("Loading FinderPlugin APP as agent because sync enabled"));
        // The file manager of this desktop has no extension agent to load.
        trace(QStringLiteral("LaunchAgentSyncStatus:%1").arg(0));
    }
}

void SyncAccount::copySyncHelpFile()
{
    const QString folder = mSyncUserDetails.value(kContainer).toString();
    // The path is empty until a details reply or handleSyncContainerPath has set it. Without this
    // return the target would become "/ReadMe.txt" at the root of the file system.
    if (folder.isEmpty())
        return;
    const QString target = folder + QStringLiteral("/ReadMe.txt");
    const QString source = platform::MainBundle::pathForResource(QStringLiteral("ReadMe"), QStringLiteral("txt"));
    // A file already in the folder is kept, including one the user has edited. An empty source
    // means that the resource was not found.
    if (!QFileInfo::exists(target) && !source.isEmpty())
        QFile::copy(source, target);
    const QString restartMarker = SyncStateFiles::keyPath(QStringLiteral("FinderRestartRefFilePath"));
    if (!restartMarker.isEmpty() && QFileInfo::exists(restartMarker) && mSession)
        mSession->openPage(QUrl::fromLocalFile(target));
}

// --- Failures ---

void SyncAccount::connectionErrorForObject(const QString &message, ScriptController *controller)
{
    requestFailed(controller, QStringLiteral("Sync, connectionError %1").arg(message));
}

void SyncAccount::parsingFailedWithErrorForObject(const QString &errorDescription, ScriptController *controller)
{
    requestFailed(controller, QStringLiteral("Sync, parsingFailedWithError %1").arg(errorDescription));
}

void SyncAccount::requestFailed(ScriptController *controller, const QString &traceLine)
{
    // The null test is needed because an unused slot is null too and would compare equal to a
    // missing sender.
    const bool signInClient = controller && (controller == syncUserPassword.get() || controller == syncDetails.get());
    if (signInClient) {
        mIsFromLogin = false;
        // The pane shows an error only when the user was enabling sync; a sign-in that fails in
        // the background is just traced. The enable flag is not cleared here.
        if (handleSyncEnable() && mSyncViewController)
            mSyncViewController->showSyncEnableError();
    } else if (mSyncViewController
               && (controller == createSyncAccount.get() || mSyncViewController->isSyncUserCreationInProcess())) {
        mSyncViewController->stopSyncActivateAnimationWithError(failedToEnableText());
    }
    // Runs for whichever client failed, even one that is in no slot, so a listener waiting for
    // replyHandled is released after failures as well.
    trace(traceLine);
    emit replyHandled();
}
