// Times what a backup does with the paths it finds: 1,000,000 paths, in the
// run's batches of 2 x 950, through the exclusion filter (a realistic
// account entry: the shipped kind of default list, two user entries, two
// partial names) and the splitter that writes the numbered lists; against
// writing the same batches to list files plainly. Three interleaved runs;
// the best of each and their ratio are reported.

#include "BenchRoot.h"

#include "engines/ZarnBackupManager.h"
#include "engines/ZarnExclusionFilter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>

namespace {

constexpr int kPaths = 1000000;
constexpr int kBatch = 2 * 950;

QStringList foundPaths()
{
    QStringList paths;
    paths.reserve(kPaths);
    for (int i = 0; i < kPaths; ++i)
        paths << QStringLiteral("/Users/alice/Documents/project-%1/src/module-%2/file-%3.%4")
                     .arg(i / 5000)
                     .arg(i / 100 % 50)
                     .arg(i)
                     .arg(i % 20 == 0 ? QStringLiteral("tmp") : QStringLiteral("txt"));
    return paths;
}

ZarnExclusionFilter::Lists accountLists()
{
    ZarnExclusionFilter::Lists lists;
    QVariantMap defaults;
    for (const char *folder : {"/Library/Caches", "/System", "/private", "/dev", "/Volumes", "/.Trashes", "/tmp",
                               "/cores", "/.Spotlight-V100", "/.fseventsd", "/Users/alice/Library/Caches",
                               "/Users/alice/.Trash", "/Applications", "/usr", "/bin", "/sbin"})
        defaults.insert(QString::fromLatin1(folder), true);
    lists.defaultList = defaults;
    lists.userList = {{QStringLiteral("/Users/alice/Downloads"), true},
                      {QStringLiteral("/Users/alice/Documents/project-7"), true}};
    lists.partialList = QVariantMap{{QStringLiteral("*.tmp"), true}, {QStringLiteral("*.swp"), true}};
    return lists;
}

qint64 filterAndSplit(const QStringList &paths, const QString &folder)
{
    ZarnBackupManager engine;
    engine.setApplicationSupportFolder(folder);
    engine.createTempFilePaths();
    // A run that has ended: lists are written, no utility is started.
    engine.CancelBackupProcess();
    ZarnExclusionFilter filter;
    filter.setLists(accountLists());
    QElapsedTimer clock;
    clock.start();
    for (qsizetype at = 0; at < paths.size(); at += kBatch) {
        const QStringList kept = filter.filter(paths.mid(at, kBatch));
        if (!kept.isEmpty())
            engine.writeRestoreSetToOperationFiles(kept);
    }
    const qint64 elapsed = clock.nsecsElapsed();
    engine.removeTempFilePaths();
    return elapsed;
}

qint64 writePlainly(const QStringList &paths, const QString &folder)
{
    QDir().mkpath(folder);
    QElapsedTimer clock;
    clock.start();
    int number = 0;
    for (qsizetype at = 0; at < paths.size(); at += kBatch) {
        QFile list(QStringLiteral("%1/File_%2").arg(folder).arg(number++));
        if (list.open(QIODevice::WriteOnly))
            list.write(paths.mid(at, kBatch).join(QLatin1Char('\n')).toUtf8());
    }
    const qint64 elapsed = clock.nsecsElapsed();
    QDir(folder).removeRecursively();
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const BenchRoot root;
    const QStringList paths = foundPaths();
    qint64 best = -1, plain = -1;
    for (int run = 0; run < 3; ++run) {
        const qint64 engine = filterAndSplit(paths, root.path() + QStringLiteral("/engine"));
        const qint64 flat = writePlainly(paths, root.path() + QStringLiteral("/plain"));
        best = best < 0 ? engine : std::min(best, engine);
        plain = plain < 0 ? flat : std::min(plain, flat);
    }
    std::printf("%d paths: filter and splitter %.1f ms, plain lists %.1f ms, ratio %.2f\n", kPaths, double(best) / 1e6,
                double(plain) / 1e6, double(best) / double(plain));
    return 0;
}
