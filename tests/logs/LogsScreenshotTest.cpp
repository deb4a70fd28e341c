// The log viewer and the error report rendered offscreen and saved as
// pictures a person can look at.

#include "../foundation_widgets/ScreenshotFolder.h"

#include "logs/LogViewController.h"
#include "logs/SendErrorReportController.h"

#include "EventLoopWait.h"
#include "FakeSession.h"
#include "TestEnvironment.h"
#include "WindowFit.h"

#include "foundation/config/ApplicationFile.h"
#include "platform/PropertyList.h"
#include "session/SessionValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStackedWidget>

#include <gtest/gtest.h>

namespace {

// ASSERT_TRUE returns from the function it stands in, so a file that can't be opened ends this
// helper but not the calling test. Missing parent folders are made first, and an existing file is
// emptied before the bytes go in.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class LogsScreenshot : public ::testing::Test {
protected:
    // QSettings outlives the process, so the value is set before a test and removed after it;
    // otherwise it would still be there in later tests and runs.
    void SetUp() override { QSettings().setValue(QStringLiteral("onlyonce"), 1); }
    void TearDown() override { QSettings().remove(QStringLiteral("onlyonce")); }
    // The checks here are EXPECTs, so the image comes back even when saving failed and the caller
    // can still test its size. The reported rows are joined by line feeds: an empty string means
    // none was misdrawn, and a failure prints them together with the picture's name.
    QImage shoot(QWidget *view, const QString &name)
    {
        view->show();
        // Showing the view posts layout and paint events, and handling those may post more. The
        // second pass lets the follow-up events run before the view is grabbed.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QImage image = view->grab().toImage();
        EXPECT_TRUE(image.save(folder.filePath(name), "PNG"));
        EXPECT_EQ(WindowFit::misdrawnRows(view).join(QLatin1Char('\n')).toStdString(), "") << name.toStdString();
        return image;
    }
    // The day is counted back from the real current date, so record(1, ...) is dated yesterday,
    // written as MM-dd-yyyy in the C locale. The log file itself is written too, so the returned
    // node points at a file that exists.
    LogNode record(int daysAgo, const QString &time, const QString &optype, const QString &name, const QString &status)
    {
        const QString day = QLocale::c().toString(QDate::currentDate().addDays(-daysAgo), QStringLiteral("MM-dd-yyyy"));
        LogNode n;
        n.datetime = day + " " + time;
        n.optype = optype;
        n.files = "128";
        n.status = status;
        n.duration = "00:02:10";
        n.logname = day;
        // path() drops the last part of the dump path: with /x/dump the log b.log would be
        // /x/Backup/b.log.
        n.logfile = QFileInfo(SessionValues::keyPath("LogsDumpPath")).path() + "/Backup/" + name;
        writeFile(n.logfile, "Backup started\nFile size: 10 KB /Users/ann/a.txt\nUploaded successfully\n");
        return n;
    }

    TestEnvironment env;
    FakeSession session;
    ScreenshotFolder folder;
};

TEST_F(LogsScreenshot, ViewerWithRecordsAndALinkedSummary)
{
    const QString folderPath = SessionValues::keyPath("LogsDumpPath");
    const LogNode backup = record(0, "10:15:00", "1", "b.log", "Success");
    const LogNode restore = record(1, "09:00:00", "3", "r.log", "Failure");
    LogNode sync = record(2, "08:00:00", "12", "s_sync", "Success");
    // The suffix lands both in the node and, further down, in the name of its XML file.
    sync.logname += "_sync";
    writeFile(backup.logfile + ".summary",
              "Backup completed.\nSome files / folders could not be backed up due to missing permissions.\n"
              "Click here to view excluded files / folders\n");
    // The four side files stand next to s_sync, from s_sync.sync-up to s_sync.delete. The
    // QByteArray in front makes the + a concatenation, since two plain character pointers can't be
    // added.
    for (const char *suffix : {".sync-up", ".sync-down", ".rename", ".delete"})
        writeFile(sync.logfile + suffix, QByteArray("/Users/ann/Sync/file") + suffix + "\n");
    writeFile(folderPath + "/" + backup.logname + ".xml", LogManager::getXMLfromNodes({backup}).toUtf8());
    writeFile(folderPath + "/" + restore.logname + ".xml", LogManager::getXMLfromNodes({restore}).toUtf8());
    writeFile(folderPath + "/" + sync.logname + ".xml", LogManager::getXMLfromNodes({sync}).toUtf8());

    LogViewController viewer;
    viewer.setSession(&session);
    viewer.view()->resize(900, 620);
    int shown = 0;
    // Connected before the display call, so a signal sent during that call is counted too.
    QObject::connect(&viewer, &LogViewController::logsDisplayed, [&] { ++shown; });
    viewer.DisplayLogsFrom(0);
    // The signal alone isn't enough: rows may still be missing or a parse pending. It is an ASSERT
    // because the rows selected below must exist.
    ASSERT_TRUE(waitForCondition([&] { return shown > 0 && viewer.rows().size() == 3 && viewer.store()->pendingParses() == 0; }));
    viewer.selectRow(0);
    ASSERT_EQ(viewer.linksOf(viewer.summaryView()).size(), 1);
    // A grabbed image is measured in device pixels and the view in logical ones, so the two sizes
    // match at a device pixel ratio of 1.
    EXPECT_EQ(shoot(viewer.view(), "logs-viewer.png").size(), viewer.view()->size());

    // Row 2 is the oldest record, the sync one, and it is expected to switch the details stack to
    // its second page.
    viewer.selectRow(2);
    EXPECT_EQ(viewer.detailsView()->currentIndex(), 1);
    shoot(viewer.view(), "logs-viewer-sync.png");
}

TEST_F(LogsScreenshot, ErrorReportForm)
{
    // Written before the window is constructed, so the user name is in place whenever the window
    // reads it.
    platform::PropertyList::write(SessionValues::applicationFile(ApplicationFile::LastUserLoginDetailsFilePath),
                                  QVariantMap{{"OrvaneUsername", "ann"}});
    SendErrorReportController window(&session);
    ASSERT_TRUE(window.showErrorReportWindow());
    window.emailField()->setText("ann@example.com");
    window.messageArea()->setPlainText("The backup stopped at 40%.");
    EXPECT_FALSE(shoot(&window, "logs-error-report.png").isNull());
}

} // namespace
