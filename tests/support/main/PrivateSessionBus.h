#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// A session bus of this test program's own. Tests register bus names,
// expect others absent and observe notifications; on a bus shared with other
// test programs running at the same time they see each other's names and
// notifications. CTest runs every test case as its own process, so each case
// gets a bus that nothing else uses. Started before the application object,
// so that the first use of the session bus finds it; the bus ends with the
// program, also when the program is killed.
class PrivateSessionBus {
public:
    PrivateSessionBus(int argc, char **argv)
    {
        for (int i = 1; i < argc; ++i) {
            if (std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0)
                return;
        }
        // Never the bus of whoever started the tests: without a bus of its
        // own a test finds none and says so.
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        const pid_t parent = ::getpid();
        mPid = ::fork();
        if (mPid < 0) {
            ::close(fds[0]);
            ::close(fds[1]);
            return;
        }
        if (mPid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != parent)
                ::_exit(1);
            ::close(fds[0]);
            // Its warnings (a file limit it may not raise) are not the test's output.
            const int null = ::open("/dev/null", O_RDWR);
            if (null >= 0) {
                ::dup2(null, STDIN_FILENO);
                ::dup2(null, STDOUT_FILENO);
                ::dup2(null, STDERR_FILENO);
            }
            const std::string printAddress = "--print-address=" + std::to_string(fds[1]);
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile", printAddress.c_str(),
                     static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        const std::string address = readLine(fds[0]);
        ::close(fds[0]);
        if (address.empty()) {
            std::fprintf(stderr, "no private session bus: dbus-daemon did not start\n");
            stop();
            return;
        }
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }

    ~PrivateSessionBus() { stop(); }

    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

private:
    // The address the bus prints once it listens; empty when it prints none
    // within a generous time.
    static std::string readLine(int fd)
    {
        std::string line;
        char c = 0;
        while (true) {
            pollfd ready{fd, POLLIN, 0};
            const int polled = ::poll(&ready, 1, 20000);
            if (polled < 0 && errno == EINTR)
                continue;
            if (polled <= 0 || ::read(fd, &c, 1) != 1)
                return std::string();
            if (c == '\n')
                return line;
            line.push_back(c);
        }
    }

    void stop()
    {
        if (mPid <= 0)
            return;
        ::kill(mPid, SIGTERM);
        int status = 0;
        while (::waitpid(mPid, &status, 0) < 0 && errno == EINTR) {
        }
        mPid = -1;
    }

    pid_t mPid = -1;
};
