#pragma once

#include "TestEnvironment.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

#include <sys/types.h>

class QProcess;

// The built application started the way a user starts it: as an unprivileged
// account ("nobody" where it exists, else one added for the tests), from a
// copy of the executable inside a private test root that this account can
// read whatever the modes of the folders above the build tree. The root's
// Localizable.plist puts the shared files under appRoot() (laid out with its
// Logs folder, as an installation does) and the per-user files under home();
// a test may change keys through environment() and put
// files under home() or appRoot() before run(), which hands both folders to
// the account.
class UnprivilegedApplication {
public:
    explicit UnprivilegedApplication(const QString &executable);
    ~UnprivilegedApplication();

    // Why the application cannot be started this way (the test does not run
    // as root, no account, the copy failed); empty when it can.
    QString unavailable() const { return mProblem; }
    QString userName() const { return mUserName; }

    TestEnvironment &environment() { return mEnv; }
    // Copies another program the application starts (a stand-in) into the
    // test root, where the account can run it; empty when it cannot.
    QString shareExecutable(const QString &executable);
    QString home() const { return mEnv.home(); }
    QString appRoot() const { return mEnv.appRoot(); }

    struct Run {
        bool finished = false;
        int exitCode = -1;
        QString standardOutput;
        QString standardError;
    };
    // Hands home() and appRoot() to the account now, as start() does (once),
    // so that a test can put files of other owners there afterwards. Why it
    // could not; empty when it did.
    QString handOver();
    uid_t uid() const { return mUid; }
    gid_t gid() const { return mGid; }

    // Starts the copy with these arguments and waits for its end.
    Run run(const QStringList &arguments, int timeoutMs = 20000);

    // Starts the copy and returns at once, so the test's event loop can
    // serve the stand-ins the application talks to; extra variables join
    // its environment. False, with the reason in the run's standard error
    // of finish(), when it could not be started.
    bool start(const QStringList &arguments, const QProcessEnvironment &extra = {});
    bool isRunning() const;
    // Waits for the started copy to end; asks it to end first when told
    // to, and kills it when it does not end in time.
    Run finish(bool terminate, int timeoutMs = 20000);

private:
    bool findAccount();
    bool openRootToOthers();
    bool handToAccount(const QString &folder);
    QString prepareFolders();

    TestEnvironment mEnv;
    QString mProblem;
    QString mUserName;
    QString mProgram;
    uid_t mUid = 0;
    gid_t mGid = 0;
    std::unique_ptr<QProcess> mProcess;
    bool mHandedOver = false;
    QString mStartProblem;
};
