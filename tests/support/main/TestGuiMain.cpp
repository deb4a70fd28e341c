#include "PrivateSessionBus.h"
#include "RunTests.h"
#include "ScreenshotFont.h"

#include <QApplication>

int main(int argc, char **argv)
{
    // Window tests need no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The desktop's configuration folder follows each test's own HOME: one
    // named by the machine that runs the suite lies outside the test's folder.
    qunsetenv("XDG_CONFIG_HOME");
    const PrivateSessionBus bus(argc, argv);
    QApplication app(argc, argv);
    applyScreenshotFontSize();
    return runTests(argc, argv);
}
