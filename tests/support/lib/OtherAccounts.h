#pragma once

#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <optional>

#include <sys/types.h>

class TestEnvironment;

// Accounts of the computer for tests that run programs as several users at
// once (the tests run as root, here and in CI): each made with useradd when
// missing, in or out of a group as the test asks, and a program run as one
// of them with exactly that account's groups, as a sign-in gives them.
//
//   const auto ann = OtherAccounts::ensure("orvaneshare1", "orvaneshare", true);
//   const OtherAccounts::Run run = OtherAccounts::run(*ann, program, {"read"}, environment);
//
// A test of the shared folder lays it out first:
//   const QString client = OtherAccounts::layOutSharedFolder(env, "orvaneshare", &problem);
namespace OtherAccounts {

struct Account {
    QString name;
    uid_t uid = 0;
    gid_t gid = 0;
    QList<gid_t> groups; // every group it is in, its own first
};

// Why accounts cannot be used here (not root); empty when they can.
QString unavailable();
// The group, made when missing; nothing when it cannot be.
std::optional<gid_t> ensureGroup(const QString &name);
// The account, made when missing, a member of the group exactly when asked.
std::optional<Account> ensure(const QString &name, const QString &group, bool member);

struct Run {
    bool finished = false;
    int exitCode = -1;
    QString standardOutput;
    QString standardError;
};
// Runs the program as the account and waits for its end.
Run run(const Account &account, const QString &program, const QStringList &arguments,
        const QProcessEnvironment &environment, int timeoutMs = 20000);

// The test's shared folder laid out for the group by the installation's own
// script, its root opened for the accounts to reach, and one user's client on
// the shared files (orvane-shared-files-user) copied where they can run it.
// Returns that client's path; empty, with the reason in problem, on failure.
QString layOutSharedFolder(TestEnvironment &env, const QString &group, QString *problem);
// What that client is started with as another account: the test's keys, no
// home of its own.
QProcessEnvironment sharedFilesUserEnvironment(const TestEnvironment &env);

} // namespace OtherAccounts
