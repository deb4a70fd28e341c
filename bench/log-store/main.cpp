// A year of day files shown in the real log viewer (offscreen), from
// DisplayLogsFrom with all records to the last row on screen, against the
// floor of reading and parsing the same files with QXmlStreamReader on one
// thread. The two alternate; the medians are compared, and a 1 ms timer
// gives the longest time the main thread did not turn while the viewer
// loaded. Then the store alone (fetchAllLogs to its last delivery), and the
// deletion of every record of one day at three sizes, to show whether it
// grows linearly with the day's records. First of all, the error report's
// text with a 300 MB daemon session log: its time and how much the peak
// memory of the process grew.
//
//   bench_log_store                      365 days of 200 records, 5 runs
//   bench_log_store DAYS RECORDS RUNS [CAP_SECONDS]
//
// A viewer run that has not shown every row after CAP_SECONDS (600 unless
// given) is stopped and reported as such; when the main thread is blocked
// all that time, the program ends there.

#include "BenchRoot.h"
#include "MainThreadGaps.h"

#include "foundation/config/ApplicationFile.h"
#include "logs/ErrorReport.h"
#include "logs/LogManager.h"
#include "logs/LogViewController.h"
#include "session/SessionValues.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QSettings>
#include <QTableView>
#include <QXmlStreamReader>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

LogNodes dayRecords(const QString &day, const QString &logFolder, int count)
{
    LogNodes nodes;
    for (int i = 0; i < count; ++i) {
        LogNode node;
        const int second = i * 86399 / std::max(1, count);
        node.datetime = QStringLiteral("%1 %2:%3:%4")
                            .arg(day)
                            .arg(second / 3600, 2, 10, QLatin1Char('0'))
                            .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
                            .arg(second % 60, 2, 10, QLatin1Char('0'));
        node.uname = QStringLiteral("ann");
        node.files = QString::number(i);
        node.status = QStringLiteral("Success");
        node.duration = QStringLiteral("00:01:00");
        node.optype = QString::number(1 + i % 9);
        node.content = QStringLiteral("Ref : Username - ann!!!Orvane Version: 1.0!!!Computer Name : Mac!!!");
        node.lpath = QStringLiteral("No File");
        node.logfile = logFolder + QLatin1Char('/') + day + QStringLiteral("-%1.log").arg(i);
        node.logname = day;
        nodes.append(node);
    }
    return nodes;
}

bool writeDayFile(const QString &path, const LogNodes &nodes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(LogManager::getXMLfromNodes(nodes).toUtf8()) > 0;
}

// The floor: every file read and parsed by QXmlStreamReader, records counted.
qint64 parseFloor(const QStringList &files, qint64 *records)
{
    QElapsedTimer clock;
    clock.start();
    *records = 0;
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader reader(&file);
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::EndElement && reader.name() == QLatin1String("record"))
                ++*records;
        }
    }
    return clock.nsecsElapsed();
}

// Ends the program when a run outlasts the cap with the main thread blocked.
class Watchdog {
public:
    explicit Watchdog(int capSeconds)
        : mThread([this, capSeconds] {
            std::unique_lock<std::mutex> lock(mMutex);
            const auto cap = std::chrono::seconds(capSeconds) + std::chrono::seconds(5);
            if (!mDone.wait_for(lock, cap, [this] { return mEnded; })) {
                std::printf("\n  viewer run not ended after %d s, the main thread blocked: stopped\n", capSeconds);
                std::fflush(stdout);
                std::_Exit(3);
            }
        })
    {
    }
    ~Watchdog()
    {
        {
            const std::lock_guard<std::mutex> lock(mMutex);
            mEnded = true;
        }
        mDone.notify_all();
        mThread.join();
    }

private:
    std::mutex mMutex;
    std::condition_variable mDone;
    bool mEnded = false;
    std::thread mThread;
};

struct ViewerRun {
    qint64 ns = 0;
    double gapMs = 0;
    int over100ms = 0;
    qsizetype rows = 0;
    bool finished = false;
};

// A new viewer shows every record; the run ends when the table holds every
// row and its last row has been painted.
ViewerRun showInViewer(qsizetype expected, int capSeconds)
{
    ViewerRun run;
    LogViewController viewer;
    QWidget *view = viewer.view();
    view->resize(900, 600);
    view->show();
    QCoreApplication::processEvents();
    bool displayed = false;
    QObject::connect(&viewer, &LogViewController::logsDisplayed, [&] { displayed = true; });
    QTableView *table = viewer.tableView();

    const Watchdog watchdog(capSeconds);
    MainThreadGaps gaps;
    QElapsedTimer clock;
    clock.start();
    viewer.DisplayLogsFrom(2);
    const qint64 cap = qint64(capSeconds) * 1000'000'000;
    while (!(displayed && viewer.store()->pendingParses() == 0 && viewer.rows().size() >= expected
             && table->model()->rowCount() >= expected)) {
        if (clock.nsecsElapsed() > cap)
            break;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    run.finished = viewer.rows().size() >= expected;
    table->scrollToBottom();
    table->viewport()->repaint();
    run.ns = clock.nsecsElapsed();
    run.gapMs = gaps.finish();
    run.over100ms = gaps.gapsOver100ms();
    run.rows = viewer.rows().size();
    return run;
}

struct CountingMaster : LogStoreMaster {
    qint64 records = 0;
    void xmlParsed(LogNodes nodes) override { records += nodes.size(); }
    void dayFileNotRead(const QString &) override {}
    void postLogRecordDeleted() override {}
};

qint64 storeOnly(qint64 *records)
{
    CountingMaster master;
    QElapsedTimer clock;
    clock.start();
    LogManager store(&master);
    store.fetchAllLogs();
    while (store.pendingParses() > 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    *records = master.records;
    return clock.nsecsElapsed();
}

// Every record of one day deleted through the store, as the viewer's
// "delete all" does.
qint64 deleteDay(const QString &folder, const QString &logFolder, int count)
{
    const QString day = QStringLiteral("01-01-2001");
    const LogNodes nodes = dayRecords(day, logFolder, count);
    writeDayFile(folder + QLatin1Char('/') + day + QStringLiteral(".xml"), nodes);
    CountingMaster master;
    LogManager store(&master);
    QElapsedTimer clock;
    clock.start();
    store.deleteNodes(nodes, day);
    const qint64 ns = clock.nsecsElapsed();
    if (QFile::exists(folder + QLatin1Char('/') + day + QStringLiteral(".xml")))
        std::fprintf(stderr, "the day file of %d records was not taken away\n", count);
    return ns;
}

long peakKilobytes()
{
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The error report's text with a large daemon session log (sparse, a line
// of text at its end).
void errorReportWithALargeLog()
{
    constexpr qint64 kLogBytes = 300 * 1000 * 1000;
    const QString path = SessionValues::applicationFile(ApplicationFile::ScheduledBackupLog);
    QDir().mkpath(QFileInfo(path).path());
    QFile log(path);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate) || !log.resize(kLogBytes - 12) || !log.seek(kLogBytes - 12)
        || log.write("last line.\n\n") != 12)
        return;
    log.close();
    const long before = peakKilobytes();
    QElapsedTimer clock;
    clock.start();
    const QString report = ErrorReport::reportText({QStringLiteral("ann"), QStringLiteral("ann@example.com"), {}, {},
                                                    QStringLiteral("feedback"), QStringLiteral("help")});
    const qint64 ns = clock.nsecsElapsed();
    std::printf("error report with a %lld MB daemon session log: %.1f ms, peak memory grew by %ld MB%s\n",
                static_cast<long long>(kLogBytes / 1000000), ns / 1e6, (peakKilobytes() - before) / 1024,
                report.contains(QStringLiteral("last line.")) ? "" : " (its tail is missing!)");
    QFile::remove(path);
}

template <typename T>
T median(std::vector<T> values)
{
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int days = argc > 1 ? std::max(1, atoi(argv[1])) : 365;
    const int perDay = argc > 2 ? std::max(1, atoi(argv[2])) : 200;
    const int runs = argc > 3 ? std::max(1, atoi(argv[3])) : 5;
    const int capSeconds = argc > 4 ? std::max(1, atoi(argv[4])) : 600;

    const BenchRoot root;
    QSettings().setValue(QStringLiteral("onlyonce"), 1);
    const QString folder = SessionValues::keyPath(QStringLiteral("LogsDumpPath"));
    const QString logFolder = QFileInfo(folder).path() + QStringLiteral("/Backup");
    QDir().mkpath(folder);
    const QDate today = QDate::currentDate();
    QStringList files;
    for (int day = 0; day < days; ++day) {
        const QString name = QLocale::c().toString(today.addDays(-day), QStringLiteral("MM-dd-yyyy"));
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".xml");
        if (!writeDayFile(path, dayRecords(name, logFolder, perDay)))
            return 1;
        files.append(path);
    }
    const qsizetype expected = qsizetype(days) * perDay;
    errorReportWithALargeLog();

    std::vector<qint64> floors;
    std::vector<qint64> shows;
    std::vector<double> gaps;
    int over100ms = 0;
    bool allFinished = true;
    std::printf("%d day files of %d records, %d interleaved runs\n", days, perDay, runs);
    std::printf("  runs (floor ms / viewer ms / longest gap ms):");
    std::fflush(stdout);
    for (int run = 0; run < runs; ++run) {
        qint64 records = 0;
        floors.push_back(parseFloor(files, &records));
        if (records != expected)
            std::fprintf(stderr, "the floor counted %lld records\n", static_cast<long long>(records));
        const ViewerRun shown = showInViewer(expected, capSeconds);
        shows.push_back(shown.ns);
        gaps.push_back(shown.gapMs);
        over100ms += shown.over100ms;
        if (!shown.finished) {
            allFinished = false;
            std::printf(" %.0f/STOPPED after %lld of %lld rows/%.0f", floors.back() / 1e6,
                        static_cast<long long>(shown.rows), static_cast<long long>(expected), shown.gapMs);
            break;
        }
        std::printf(" %.0f/%.0f/%.0f", floors.back() / 1e6, shown.ns / 1e6, shown.gapMs);
        std::fflush(stdout);
    }
    const double floorMs = median(floors) / 1e6;
    const double showMs = median(shows) / 1e6;
    std::printf("\n  floor (QXmlStreamReader, one thread) median %.1f ms\n", floorMs);
    std::printf("  viewer, DisplayLogsFrom to the last row on screen, median %.1f ms%s\n", showMs,
                allFinished ? "" : " (stopped at the cap)");
    std::printf("  ratio viewer / floor: %.2f\n", showMs / floorMs);
    std::printf("  longest main-thread gap: median %.1f ms, worst %.1f ms; gaps over 100 ms in all runs: %d\n", median(gaps),
                *std::max_element(gaps.begin(), gaps.end()), over100ms);

    qint64 storeRecords = 0;
    const qint64 storeNs = storeOnly(&storeRecords);
    std::printf("  store alone, fetchAllLogs to the last delivery (%lld records): %.1f ms\n",
                static_cast<long long>(storeRecords), storeNs / 1e6);

    std::printf("deleting every record of one day:\n");
    for (const int count : {500, 1000, 2000}) {
        const qint64 ns = deleteDay(folder, logFolder, count);
        std::printf("  %5d records: %9.1f ms, %.3f ms a record\n", count, ns / 1e6, ns / 1e6 / count);
    }
    return allFinished ? 0 : 2;
}
