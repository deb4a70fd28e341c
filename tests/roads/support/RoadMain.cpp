// The main of every road program. The application refuses root, so a road
// started as root runs again, whole, as an unprivileged account: the test
// program starts the application in its own process and must be that
// account itself.

#include "PrivateSessionBus.h"
#include "RunTests.h"
#include "ScreenshotFont.h"

#include "shell/ApplicationStartUp.h"

#include <QApplication>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <execinfo.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Added only on machines without a "nobody" account, as the other tests that
// start the application do.
const char *const kFallbackAccount = "orvanetest";

bool listingOnly(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]).rfind("--gtest_list_tests", 0) == 0)
            return true;
    }
    return false;
}

const passwd *unprivilegedAccount()
{
    const passwd *account = ::getpwnam("nobody");
    if (account && account->pw_uid != 0)
        return account;
    if (!::getpwnam(kFallbackAccount)) {
        const std::string command = std::string("useradd --no-create-home --shell /usr/sbin/nologin ") + kFallbackAccount;
        if (std::system(command.c_str()) != 0)
            return nullptr;
    }
    return ::getpwnam(kFallbackAccount);
}

// Every folder above path can be searched by other accounts, and the file
// itself read (and, for a program, run) by them.
bool reachableByOthers(const std::string &path, mode_t need)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || (info.st_mode & need) != need)
        return false;
    std::string folder = path;
    while (true) {
        const size_t slash = folder.find_last_of('/');
        if (slash == std::string::npos || slash == 0)
            break;
        folder.resize(slash);
        if (::stat(folder.c_str(), &info) != 0 || !(info.st_mode & S_IXOTH))
            return false;
    }
    return true;
}

// A file the account can reach: the file itself where it can, else a link
// or copy inside the account's home (copies keep their modes).
std::string reachable(const std::string &path, const std::string &home, mode_t need)
{
    if (reachableByOthers(path, need))
        return path;
    const std::string moved = home + "/" + path.substr(path.find_last_of('/') + 1);
    if (::link(path.c_str(), moved.c_str()) == 0)
        return moved;
    const std::string copy = "cp -a -- '" + path + "' '" + moved + "'";
    return std::system(copy.c_str()) == 0 ? moved : std::string();
}

// Runs this program again as the account, with a home of its own, and
// answers its exit code.
int runUnprivileged(char **argv)
{
    const passwd *account = unprivilegedAccount();
    if (!account) {
        std::fprintf(stderr, "no unprivileged account to run the roads as\n");
        return 1;
    }
    // Where the users' homes live, as for a person at the screen; a machine
    // without "/home" gets one in the temporary folder.
    char underHomes[] = "/home/orvane-road-XXXXXX";
    char underTemporary[] = "/tmp/orvane-road-XXXXXX";
    const char *home = ::mkdtemp(underHomes);
    if (!home)
        home = ::mkdtemp(underTemporary);
    if (!home || ::chmod(home, 0755) != 0) {
        std::fprintf(stderr, "cannot make a home for %s: %s\n", account->pw_name, std::strerror(errno));
        return 1;
    }
    char self[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
    const std::string program = length > 0 ? reachable(std::string(self, size_t(length)), home, S_IROTH | S_IXOTH) : "";
    // The stand-ins and the resources of the build tree.
    const std::string standIns = reachable(ORVANE_STANDINS_DIR, home, S_IROTH | S_IXOTH);
    const std::string resources = reachable(ORVANE_BUILD_RESOURCES_DIR, home, S_IROTH | S_IXOTH);
    if (program.empty() || standIns.empty() || resources.empty()
        || ::chown(home, account->pw_uid, account->pw_gid) != 0) {
        std::fprintf(stderr, "cannot share the road program with %s\n", account->pw_name);
        return 1;
    }
    // Pictures a road saves go through the account's home to the folder asked.
    const char *asked = std::getenv("ORVANE_SCREENSHOT_DIR");
    const std::string screenshots = asked ? asked : "";
    if (!screenshots.empty()) {
        const std::string folder = std::string(home) + "/screenshots";
        if (::mkdir(folder.c_str(), 0700) != 0 || ::chown(folder.c_str(), account->pw_uid, account->pw_gid) != 0)
            return 1;
    }
    const uid_t uid = account->pw_uid;
    const gid_t gid = account->pw_gid;
    const pid_t child = ::fork();
    if (child < 0)
        return 1;
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(126);
        // Changing the account clears the parent-death signal: set it now.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::setenv("HOME", home, 1);
        ::setenv("TMPDIR", home, 1);
        const std::string runtime = std::string(home) + "/run";
        if (::mkdir(runtime.c_str(), 0700) != 0)
            ::_exit(126);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
        ::setenv("ORVANE_TEST_STANDINS_DIR", standIns.c_str(), 1);
        ::setenv("ORVANE_TEST_RESOURCES_DIR", resources.c_str(), 1);
        if (!screenshots.empty())
            ::setenv("ORVANE_SCREENSHOT_DIR", (std::string(home) + "/screenshots").c_str(), 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        if (::chdir(home) != 0)
            ::_exit(126);
        ::execv(program.c_str(), argv);
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!screenshots.empty()) {
        const std::string copy = std::string("cp -- '") + home + "'/screenshots/*.png '" + screenshots + "'/ 2>/dev/null";
        [[maybe_unused]] const int copied = std::system(copy.c_str());
    }
    const std::string remove = std::string("rm -rf -- '") + home + "'";
    [[maybe_unused]] const int removed = std::system(remove.c_str());
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    std::fprintf(stderr, "the road ended by signal %d\n", WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return 1;
}

// A road that crashes says where: the crashing thread's frames go to stderr
// (as binary(+offset), for addr2line), then the signal ends the program as
// it would have.
[[maybe_unused]] void printFramesAndDie(int signal)
{
    void *frames[64];
    const int count = ::backtrace(frames, 64);
    static const char kHeader[] = "the road crashed here:\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kHeader, sizeof kHeader - 1);
    ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
    ::raise(signal);
}

void printFramesOnACrash()
{
    // A sanitized build reports a crash better itself.
#ifndef __SANITIZE_ADDRESS__
    // Loads libgcc's unwinder now, not inside the handler.
    void *warmUp[1];
    ::backtrace(warmUp, 1);
    struct sigaction action {};
    action.sa_handler = printFramesAndDie;
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        ::sigaction(signal, &action, nullptr);
#endif
}

} // namespace

int main(int argc, char **argv)
{
    if (::geteuid() == 0 && !listingOnly(argc, argv))
        return runUnprivileged(argv);
    printFramesOnACrash();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const PrivateSessionBus bus(argc, argv);
    ApplicationStartUp::nameApplication();
    QApplication app(argc, argv);
    applyScreenshotFontSize();
    return runTests(argc, argv);
}
