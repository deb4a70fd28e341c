// The end of the user's session, which the desktop tells the application
// with SIGTERM: the started executable ends at the first signal, whatever it
// shows, by the steps of its window's close.

#include "UnprivilegedApplication.h"

#include "EventLoopWait.h"
#include "FileInspection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QString traceOf(UnprivilegedApplication &app)
{
    return FileInspection::readText(app.environment().keys().value("AppInterfaceTraceFilePath").toString());
}

} // namespace

TEST(SessionEnd, OneSigtermEndsTheApplicationThroughItsCloseWhateverItShows)
{
    const struct {
        const char *name;
        bool plantedSettings; // a notice about them opens at the start
        const char *waitFor;  // in the trace, before the signal
    } cases[] = {
        {"the sign-in form", false, "Application start-up done"},
        {"a notice open at the start", true, "Asking the user: The settings could not be read"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        UnprivilegedApplication app(ORVANE_APPLICATION_PATH);
        if (!app.unavailable().isEmpty())
            GTEST_SKIP() << app.unavailable().toStdString();
        const QString handed = app.handOver();
        ASSERT_TRUE(handed.isEmpty()) << handed.toStdString();
        if (c.plantedSettings) {
            // A settings file that users outside the group can change.
            const QString settings = app.appRoot() + QStringLiteral("/AppDefaultSettings.plist");
            QFile file(settings);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("planted") == 7);
            file.close();
            const QByteArray native = QFile::encodeName(settings);
            ASSERT_EQ(::chown(native.constData(), app.uid(), app.gid()), 0);
            ASSERT_EQ(::chmod(native.constData(), 0666), 0);
        }
        ASSERT_TRUE(app.start({})) << app.finish(false).standardError.toStdString();
        ASSERT_TRUE(waitForCondition([&] { return traceOf(app).contains(QLatin1String(c.waitFor)) || !app.isRunning(); },
                                     30000))
            << traceOf(app).toStdString();
        ASSERT_TRUE(app.isRunning()) << traceOf(app).toStdString();

        const UnprivilegedApplication::Run run = app.finish(true, 15000);
        ASSERT_TRUE(run.finished) << "still running after one SIGTERM:\n" << traceOf(app).toStdString();
        EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
        const QString trace = traceOf(app);
        EXPECT_TRUE(trace.contains("The session ends: the application closes")) << trace.toStdString();
        // The close's own step: the last account is remembered.
        EXPECT_TRUE(QFileInfo::exists(app.home() + QStringLiteral("/.orvane/LastAccountName")));
    }
}
