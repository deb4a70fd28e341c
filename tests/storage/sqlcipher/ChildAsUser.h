#pragma once

#include <QByteArray>
#include <QDataStream>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QVariantMap>

#include <functional>
#include <optional>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dbtest {

// Runs the work in a forked child under another user's ids and hands back
// what it returned; nothing when the user is missing, the ids could not be
// taken, or the child did not end in time. The work runs without an event
// loop and must not touch gtest: the parent asserts on the answer.
inline std::optional<QVariantMap> runAsUser(const char *userName, const std::function<QVariantMap()> &work,
                                            int timeoutMs = 20000)
{
    const passwd *user = ::getpwnam(userName);
    if (!user)
        return std::nullopt;
    const uid_t uid = user->pw_uid;
    const gid_t gid = user->pw_gid;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (pid == 0) {
        ::close(fds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(3);
        QByteArray bytes;
        {
            QDataStream stream(&bytes, QIODevice::WriteOnly);
            stream << work();
        }
        for (qsizetype done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fds[1], bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0)
                ::_exit(4);
            done += n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray bytes;
    QDeadlineTimer deadline(timeoutMs);
    bool ended = false;
    while (!deadline.hasExpired()) {
        pollfd wait{fds[0], POLLIN, 0};
        if (::poll(&wait, 1, int(qMax<qint64>(1, deadline.remainingTime()))) <= 0)
            continue;
        char chunk[65536];
        const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n <= 0) {
            ended = true;
            break;
        }
        bytes.append(chunk, n);
    }
    ::close(fds[0]);
    if (!ended)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    QVariantMap answer;
    QDataStream stream(bytes);
    stream >> answer;
    return answer;
}

} // namespace dbtest
