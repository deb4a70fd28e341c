#pragma once

#include "TestEnvironment.h"

#include <QString>
#include <QStringList>

#include <sys/types.h>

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

    // Why the application cannot be started this way (the test does not run
    // as root, no account, the copy failed); empty when it can.
    QString unavailable() const { return mProblem; }
    QString userName() const { return mUserName; }

    TestEnvironment &environment() { return mEnv; }
    QString home() const { return mEnv.home(); }
    QString appRoot() const { return mEnv.appRoot(); }

    struct Run {
        bool finished = false;
        int exitCode = -1;
        QString standardOutput;
        QString standardError;
    };
    // Starts the copy with these arguments and waits for its end.
    Run run(const QStringList &arguments, int timeoutMs = 20000);

private:
    bool findAccount();
    bool openRootToOthers();
    bool copyExecutable(const QString &executable);
    bool handToAccount(const QString &folder);

    TestEnvironment mEnv;
    QString mProblem;
    QString mUserName;
    QString mProgram;
    uid_t mUid = 0;
    gid_t mGid = 0;
};
