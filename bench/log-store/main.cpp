// A year of day files (365 files of 200 records) through fetchAllLogs until
// the last delivery reaches the main thread, against the floor of reading
// the same files' bytes. Prints both times and their ratio.

#include "BenchRoot.h"

#include "logs/LogManager.h"
#include "session/SessionValues.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLocale>
#include <QTimer>

#include <cstdio>

namespace {

struct Master : LogStoreMaster {
    int deliveries = 0;
    qint64 records = 0;
    void xmlParsed(const std::optional<LogNodes> &nodes) override
    {
        ++deliveries;
        records += nodes ? nodes->size() : 0;
    }
    void postLogRecordDeleted() override {}
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchRoot root;
    const QString folder = SessionValues::keyPath(QStringLiteral("LogsDumpPath"));
    QDir().mkpath(folder);
    const QDate today = QDate::currentDate();
    QStringList files;
    for (int day = 0; day < 365; ++day) {
        const QString name = QLocale::c().toString(today.addDays(-day), QStringLiteral("MM-dd-yyyy"));
        LogNodes nodes;
        for (int i = 0; i < 200; ++i) {
            LogNode node;
            node.datetime = QStringLiteral("%1 %2:%3:00").arg(name).arg(i / 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
            node.uname = QStringLiteral("ann");
            node.files = QString::number(i);
            node.status = QStringLiteral("Success");
            node.duration = QStringLiteral("00:01:00");
            node.optype = QStringLiteral("1");
            node.content = QStringLiteral("Ref : Username - ann!!!Orvane Version: 1.0!!!Computer Name : Mac!!!");
            node.lpath = QStringLiteral("No File");
            node.logfile = folder + QStringLiteral("/../Backup/") + name + QStringLiteral("-10-00-00.log");
            node.logname = name;
            nodes.append(node);
        }
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".xml");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(LogManager::getXMLfromNodes(nodes).toUtf8());
        files.append(path);
    }

    QElapsedTimer timer;
    timer.start();
    qint64 bytes = 0;
    for (const QString &path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes += file.readAll().size();
    }
    const qint64 floorMs = std::max<qint64>(1, timer.elapsed());

    Master master;
    LogManager store(&master);
    timer.restart();
    store.fetchAllLogs();
    QEventLoop loop;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (master.deliveries >= 365 && store.pendingParses() == 0)
            loop.quit();
    });
    tick.start(1);
    loop.exec();
    const qint64 storeMs = std::max<qint64>(1, timer.elapsed());

    std::printf("read %lld bytes of 365 day files: %lld ms\n", static_cast<long long>(bytes), static_cast<long long>(floorMs));
    std::printf("fetchAllLogs to the last delivery (%lld records): %lld ms\n", static_cast<long long>(master.records),
                static_cast<long long>(storeMs));
    std::printf("ratio: %.1f\n", double(storeMs) / double(floorMs));
    return master.records == 365 * 200 ? 0 : 2;
}
