#include "PrivateSessionBus.h"
#include "RunTests.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    // The desktop's configuration folder follows each test's own HOME: one
    // named by the machine that runs the suite lies outside the test's folder.
    qunsetenv("XDG_CONFIG_HOME");
    const PrivateSessionBus bus(argc, argv);
    QCoreApplication app(argc, argv);
    return runTests(argc, argv);
}
