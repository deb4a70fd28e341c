/*
 * Drives the device controller against a scripted utility and a host that stands in for the
 * application's windows. A test sets the host's plain fields to choose what the controller will be
 * told, starts a check or an operation, and waits for the controller's running flag to drop.
 * Meanwhile the controller calls back into the host, which logs most requests as short strings in
 * call order and keeps daemon messages and postponed steps in lists of their own. The fixture also
 * changes process-wide user state and the environment, so its set-up and tear-down have to stay
 * matched.
 */
#pragma once

#include "EventLoopWait.h"
#include "TestAccount.h"
#include "TestEnvironment.h"
#include "ZarnStandIn.h"

#include "account/DeviceCheckHost.h"
#include "account/OVDeviceController.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/HCUtilityAccount.h"
#include "foundation/config/User.h"
#include "platform/PropertyList.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

// The views around the device code, recording what it asks of them, in order.
struct RecordingDeviceHost : DeviceCheckHost {
    // Entries are a name, or a name, a colon and the argument. Booleans come out as digits, so
    // enabling popups reads "popups:1" and disabling them "popups:0".
    QStringList events;
    QList<QVariantMap> sent;
    // Nothing in the host runs these steps. A test that needs the time to pass calls the stored
    // function itself.
    QList<QPair<int, std::function<void()>>> delayed;
    QString restoreId;
    QString restoreNick;
    bool refreshStarted = false;
    bool successfulLoginPending = false;
    bool response = false;
    // Unlike the other flags this one starts true, so a test about a key that was not yet
    // validated has to clear it.
    bool keyValidatedOnce = true;
    bool keyCheckFailed = false;
    bool firstLogin = false;
    bool autoLogin = false;
    QString encType = QStringLiteral("PRIVATE");
    QString mpc = QStringLiteral("/Studio Mac");

    void note(const QString &event) { events << event; }
    // Matches a whole entry, argument included: "select:1" is not found in a log that holds only
    // "select:10".
    bool has(const QString &event) const { return events.contains(event); }
    // The prefix is escaped, so a dot or plus in it matches literally, and anchored, so it is not
    // found in the middle of an entry. Matches keep their recorded order and their duplicates.
    QStringList startingWith(const QString &prefix) const { return events.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(prefix))); }

    void setDedupSnapshotEnabled(bool on) override { note(QStringLiteral("snapshot:%1").arg(on)); }
    void setDevicePopupsEnabled(bool on) override { note(QStringLiteral("popups:%1").arg(on)); }
    void setRefreshButtonEnabled(bool on) override { note(QStringLiteral("refreshButton:%1").arg(on)); }
    void noData() override { note(QStringLiteral("noData")); }
    void setNickNameMenu() override { note(QStringLiteral("menu")); }
    void setOnlineSelectedIndex(int index) override { note(QStringLiteral("select:%1").arg(index)); }
    void refresh() override { note(QStringLiteral("refresh")); }
    bool getResponse() const override { return response; }
    // Changes state without logging an event, so a test reads the field instead of searching the
    // log.
    void setGetResponse(bool value) override { response = value; }
    void fetchRoot() override { note(QStringLiteral("fetchRoot")); }
    // Logged under a name unlike the method's; tests must look for "driveDevices".
    void getNickName() override { note(QStringLiteral("driveDevices")); }
    QString restoreDeviceId() const override { return restoreId; }
    QString restoreNickName() const override { return restoreNick; }
    void setRestoreDevice(const QString &id, const QString &nick) override
    {
        restoreId = id;
        restoreNick = nick;
    }
    bool refreshButtonStarted() const override { return refreshStarted; }
    bool shouldCallSuccessfulLogin() const override { return successfulLoginPending; }
    void setShouldCallSuccessfulLogin(bool value) override { successfulLoginPending = value; }
    // The user's part in the adopt window, when a test plays it.
    std::function<void()> onAdoptWindow;
    // The event is logged before the callback runs, so whatever the callback sets off appears
    // after "adoptWindow" in the log. The callback runs inside the controller's own call. With
    // none installed the window counts as still open until the test reports it closed.
    void showAdoptComputerView(bool login, const QString &) override
    {
        note(QStringLiteral("adoptWindow:%1").arg(login));
        if (onAdoptWindow)
            onAdoptWindow();
    }
    void showLinkErrorWindowWithMessage(const QString &text) override { note(QStringLiteral("createFailure:") + text); }
    void showAdoptErrorWindowWithMessage(const QString &text) override { note(QStringLiteral("adoptFailure:") + text); }
    void showSuccessFailureBucketCreated(bool ok, const QString &nick) override
    {
        // The nickname is filled in last, so a nickname that itself contains "%1" stays as it is.
        // Success for "Mac" gives "created:1:Mac".
        note(QStringLiteral("created:%1:%2").arg(ok).arg(nick));
    }
    void showSuccessForAdoptingDevice(bool ok) override { note(QStringLiteral("adopted:%1").arg(ok)); }
    bool isPvtKeyValidatedcalledOnce() const override { return keyValidatedOnce; }
    bool isEncyptionVerificationFailed() const override { return keyCheckFailed; }
    // Both stored and logged: the controller reads the new value back later, and a test can still
    // see when it changed.
    void setIsEncyptionVerificationFailed(bool value) override
    {
        keyCheckFailed = value;
        note(QStringLiteral("keyCheckFailed:%1").arg(value));
    }
    void setEnableViews(bool on) override { note(QStringLiteral("views:%1").arg(on)); }
    void onSuccessfulLogin() override { note(QStringLiteral("onSuccessfulLogin")); }
    bool isFirstLogin() const override { return firstLogin; }
    void sendToDaemon(const QVariantMap &message) override { sent << message; }
    void stopOperationsAndChannels(const QString &user) override { note(QStringLiteral("stop:") + user); }
    QString mpcName() const override { return mpc; }
    void updateMPCNameInTextField(const QString &name) override { note(QStringLiteral("mpcField:") + name); }
    void startEnumerationForFiles(const QStringList &reasons) override { note(QStringLiteral("enumerate:") + reasons.join(',')); }
    void updateAllPlistWithNewEncryptionKey() override { note(QStringLiteral("rewriteSignInDetails")); }
    void afterDelay(int ms, std::function<void()> step) override
    {
        // The delay is logged as well as queued, which shows where it falls among the other
        // events.
        note(QStringLiteral("delay:%1").arg(ms));
        delayed.append({ms, std::move(step)});
    }
    void showSignInFailure(const QString &) override { note(QStringLiteral("signInFailure")); }
    void showEncryptionKeyEntry(const QString &text) override { note(QStringLiteral("keyEntry:") + text); }
    void disconnectAccount() override { note(QStringLiteral("disconnect")); }
    void resetLoginWindowIfComputerIsAdopted(const QString &notice) override { note(QStringLiteral("signedOut:") + notice); }
    void performLoginOnAdoptSuccessful() override { note(QStringLiteral("signInFinished")); }
    bool isAutoLogin() const override { return autoLogin; }
    void keepLoginWindow() override { note(QStringLiteral("keepLogin")); }
    QString encryptionType() const override { return encType; }
};

// A listed device element as the utility prints it.
inline QByteArray deviceLine(const QString &id, const QString &nick, const QString &uid,
                             const QString &type = QStringLiteral("D"), const QString &extra = QString())
{
    // All values are replaced in one pass, so a percent sign in a nickname is not taken for a
    // placeholder. The id is used twice: "5" gives device_id="5" and server_root="root-5". Values
    // are not escaped for XML, so a caller passes them already escaped.
    return QStringLiteral("<device device_id=\"%1\" nick_name=\"%2\" bucket_type=\"%3\" server_root=\"root-%1\" "
                          "uid=\"%4\" os=\"Mac OS X 13.0\" ip=\"10.0.0.9\" bucket_ctime=\"1700000000\" %5/>\n")
        .arg(id, nick, type, uid, extra)
        .toUtf8();
}

// A signed-in deduplicated account, the utility stand-in, this machine
// known as "MID-1", and the device code driven with a recording host.
class DeviceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Points temporary files into the test's own directory before the account is set up.
        qputenv("TMPDIR", QFile::encodeName(env.root()));
        setUpTestAccount(TestAccount::Dedup);
        User::sharedUser()->setZarnUser(true);
        setMachineId(QStringLiteral("MID-1"));
        // Notices are only counted here.
        devices.setNoticeSender([this] { ++notices; });
    }
    void TearDown() override
    {
        // This state is shared by the whole process and would otherwise carry over into the next
        // test.
        HCUtility::setUserTypeWithDedupState(false);
        User::sharedUser()->setZarnUser(false);
        qunsetenv("TMPDIR");
    }

    void setMachineId(const QString &id)
    {
        // Writes a dictionary with this single key, replacing the file's former content. A test
        // may call it again to give the machine another identity.
        platform::PropertyList::write(HCLocalizedString(QStringLiteral("RootMachineInfoPath")),
                                      QVariantMap{{QStringLiteral("machineId"), id}});
    }
    // Runs one check to its end.
    void check(bool login)
    {
        // The window is closed at once.
        host.onAdoptWindow = [this] { devices.adoptWindowDidClose(); };
        // The callback set just above replaces one a test installed earlier, so a test that plays
        // the adoption itself starts the check directly.
        devices.checkForDevicesAndSHowAdoptWindowIsLoginTime(login);
        // A fatal assertion here leaves only this helper. On a timeout the test is marked failed,
        // but its remaining lines still run.
        ASSERT_TRUE(waitForCondition([this] { return !devices.isCheckRunning(); }));
    }
    void waitForOperation()
    {
        ASSERT_TRUE(waitForCondition([this] { return !devices.isDeviceOperationRunning(); }));
    }
    // Counts runs from zero. A run that did not happen gives an empty list, so the comparison in
    // the test fails instead of reading past the end.
    QStringList ranWith(int n) const
    {
        const QList<ZarnStandIn::Received> runs = zarn.received();
        return n < runs.size() ? runs.at(n).effectiveArguments() : QStringList();
    }
    static QVariantMap readPlist(const QString &path, bool *exists = nullptr)
    {
        return platform::PropertyList::readDictionary(path, exists);
    }

    TestEnvironment env;
    ZarnStandIn zarn{env};
    RecordingDeviceHost host;
    OVDeviceController devices{&host};
    int notices = 0;
};
