#include "ApplicationStartUp.h"

#include "OVMainController.h"
#include "OVMainWindow.h"

#include "foundation/config/UserDefaults.h"
#include "foundation/log/HCLogger.h"
#include "platform/WorkerThreads.h"
#include "ui/MenuChoiceCloses.h"
#include "ui/RowCheckBoxKeys.h"

#include <QApplication>
#include <QDBusConnection>
#include <QImageReader>
#include <QThreadPool>

void ApplicationStartUp::nameApplication()
{
    QApplication::setOrganizationName(QStringLiteral("Orvane"));
    QApplication::setApplicationName(QStringLiteral("Orvane"));
}

ApplicationStartUp::ApplicationStartUp(QApplication &app)
    : mApp(app)
{
}

namespace {

// A worker that outlives this is stuck in a read that may never return.
constexpr int kWorkersEndMs = 10000;

} // namespace

ApplicationStartUp::~ApplicationStartUp()
{
    // The session goes first; the work it left on threads of their own ends
    // before the process tears down the statics and libraries it reaches.
    mController.reset();
    if (!platform::WorkerThreads::waitAtProgramEnd(kWorkersEndMs))
        HCLogger::logAppInterfaceTrace(QStringLiteral("Quitting with work still running on another thread"));
}

bool ApplicationStartUp::start()
{
    // The first picture read loads every image-format plugin; the window's
    // first pictures need not wait for that, so it starts on a worker now.
    QThreadPool::globalInstance()->start([] { QImageReader::supportedImageFormats(); });
    // Likewise the session bus, which the first views to be built connect to;
    // without one, looking for it can take as long as the rest of start-up.
    QThreadPool::globalInstance()->start([] { QDBusConnection::sessionBus(); });
    UserDefaults::store(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("en")});
    RowCheckBoxKeys::install();
    MenuChoiceCloses::install();
    OVMainController::initialize();
    mController = std::make_unique<OVMainController>();
    // Shortens every delayed step of a session by one factor (runs under test).
    bool scaled = false;
    const double delayScale = qEnvironmentVariable("ORVANE_DELAY_SCALE").toDouble(&scaled);
    if (scaled && delayScale >= 0)
        mController->setDelayScale(delayScale);
    if (!mController->awakeFromNib())
        return false;
    // The controller asks to close (a thin client, once its sign-in is told).
    QObject::connect(mController.get(), &OVMainController::applicationShouldQuit, &mApp, [] { QApplication::exit(0); });
    return true;
}

void ApplicationStartUp::showMainWindow()
{
    mController->mainWindow()->show();
}
