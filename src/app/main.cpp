#include "shell/ApplicationStartUp.h"
#include "shell/OVMainController.h"
#include "shell/OVMainWindow.h"
#include "shell/OVTabViewController.h"

#include "FirstPaintReporter.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>

#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace {

int gTerminationPipe[2] = {-1, -1};

void noteTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gTerminationPipe[1], &byte, 1);
}

// The session ends the application with SIGTERM (SIGINT from a terminal).
// The handler only notes the signal; from the start on, so that a signal
// that comes while the application starts waits for its event loop.
void noteTerminationSignals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gTerminationPipe) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = noteTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT})
        sigaction(signal, &action, nullptr);
}

// A noted signal closes the application as its window does, whatever window
// or question is open, so the daemon is told as at every end.
void endOnTerminationSignals(OVMainController &controller)
{
    if (gTerminationPipe[0] < 0)
        return;
    auto *notifier = new QSocketNotifier(gTerminationPipe[0], QSocketNotifier::Read, &controller);
    QObject::connect(notifier, &QSocketNotifier::activated, &controller, [&controller] {
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(gTerminationPipe[0], &byte, 1);
        controller.endWithSession();
    });
}

// One line that says what the started application shows; printed by
// --startup-check, which starts the application and leaves at once.
QString windowState(OVMainController &controller)
{
    OVTabViewController *tabs = controller.tabViewController();
    QString content = QStringLiteral("none");
    if (tabs->isViewLogMode())
        content = QStringLiteral("log viewer");
    else if (QWidget *view = tabs->loginContainerContent(); view && tabs->mLoginContainerView()->isVisible())
        content = view->objectName();
    return QStringLiteral("main window \"%1\" visible=%2 content=%3 tabs=%4")
        .arg(controller.mainWindow()->windowTitle())
        .arg(controller.mainWindow()->isVisible() ? 1 : 0)
        .arg(content, tabs->rowTitles().join(QLatin1Char(',')));
}

} // namespace

int main(int argc, char **argv)
{
    ApplicationStartUp::nameApplication();
    if (OVMainController::refuseRoot())
        return 0;
    QApplication app(argc, argv);
    noteTerminationSignals();
    ApplicationStartUp startUp(app);
    if (!startUp.start())
        return 0;
    OVMainController &controller = *startUp.controller();
    // For the start-up benchmark; off by default.
    if (qEnvironmentVariableIsSet("ORVANE_REPORT_FIRST_PAINT"))
        app.installEventFilter(new FirstPaintReporter(controller.mainWindow()));
    startUp.showMainWindow();
    endOnTerminationSignals(controller);
    if (app.arguments().contains(QStringLiteral("--startup-check"))) {
        QApplication::processEvents();
        QTextStream(stdout) << windowState(controller) << '\n';
        return 0;
    }
    // --screenshot=FILE saves a picture of the main window once it is drawn, then quits.
    const QStringList screenshot = app.arguments().filter(QStringLiteral("--screenshot="));
    if (!screenshot.isEmpty()) {
        const QString path = screenshot.first().section(QLatin1Char('='), 1);
        QTimer::singleShot(1500, &app, [&controller, path] {
            const bool saved = controller.mainWindow()->grab().save(path, "PNG");
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
