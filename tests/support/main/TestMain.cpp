#include "PrivateSessionBus.h"
#include "RunTests.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    const PrivateSessionBus bus(argc, argv);
    QCoreApplication app(argc, argv);
    return runTests(argc, argv);
}
