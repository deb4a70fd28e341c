// Times the utility output parser on a listing of 1,000,000 lines against a
// plain read-and-split of the same file, and prints both and their ratio.
// Usage: bench-utility-parser [lines]
#include "storage/utility/RIDUZAParser.h"
#include "storage/utility/ZarnFileListHandler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QStringView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <limits>

namespace {

struct Row {
    QString fileName;
    QString fileType;
    QString fileSize;
    QString version;
    QString modified;
    QString thumbnail;
};

QByteArray listing(int lines)
{
    QByteArray text;
    text.reserve(qsizetype(lines) * 150);
    for (int i = 0; i < lines; ++i) {
        text += "<item restype=\"";
        text += (i % 5 == 0) ? "D" : "F";
        text += "\" fname=\"Documents/Project ";
        text += QByteArray::number(i % 977);
        text += "/report &amp; notes ";
        text += QByteArray::number(i);
        text += ".txt\" size=\"";
        text += QByteArray::number(i * 37 % 1000003);
        text += "\" file_ver=\"";
        text += QByteArray::number(i % 9 + 1);
        text += "\" mod_time=\"2024/01/02 03:04:05\" thumb=\"0\" in_trash=\"0\" ref_id=\"";
        text += QByteArray::number(i);
        text += "\" />\n";
    }
    return text;
}

// CPU time of this thread: on a machine shared with builds, wall time
// measures the neighbours as much as the code.
qint64 threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? QByteArray(argv[1]).toInt() : 1'000'000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("listing.txt"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(listing(lines)) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }

    // Each pass alternates the two and keeps its best time, so that a busy
    // machine or a cold cache does not favour either.
    constexpr int kPasses = 5;
    qint64 plainMs = std::numeric_limits<qint64>::max();
    qint64 parseMs = std::numeric_limits<qint64>::max();
    qint64 plainCpuMs = std::numeric_limits<qint64>::max();
    qint64 parseCpuMs = std::numeric_limits<qint64>::max();
    qsizetype plainLines = 0;
    QList<Row> rows;
    QElapsedTimer timer;
    for (int pass = 0; pass < kPasses; ++pass) {
        // Plain: read, decode and split into lines.
        timer.start();
        qint64 cpu = threadCpuMs();
        {
            const QString text = QString::fromUtf8(readAll(path));
            const QList<QStringView> split = QStringView(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            plainLines = split.size();
        }
        plainCpuMs = std::min(plainCpuMs, threadCpuMs() - cpu);
        plainMs = std::min(plainMs, timer.elapsed());

        // The rows of the pass before are freed outside both timings.
        rows.clear();
        rows.squeeze();

        // Parse: the same, then every line into a row.
        timer.restart();
        cpu = threadCpuMs();
        {
            const QString text = QString::fromUtf8(readAll(path));
            const QList<QStringView> split = QStringView(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            rows.reserve(split.size());
            ZarnFileListHandler record;
            for (QStringView line : split) {
                if (RIDUZAParser::ParseLineStrHandlerColumanOption(line, &record, 10) != 0)
                    continue;
                rows.append(Row{record.fname(), record.restype(), record.size(), record.file_ver(),
                                record.mod_time(), record.thumb()});
            }
        }
        parseCpuMs = std::min(parseCpuMs, threadCpuMs() - cpu);
        parseMs = std::min(parseMs, timer.elapsed());
    }

    std::printf("lines: %lld, rows: %lld\n", static_cast<long long>(plainLines), static_cast<long long>(rows.size()));
    std::printf("read and split (best of %d): %lld ms wall, %lld ms cpu\n", kPasses,
                static_cast<long long>(plainMs), static_cast<long long>(plainCpuMs));
    std::printf("read, split and parse into rows (best of %d): %lld ms wall, %lld ms cpu\n", kPasses,
                static_cast<long long>(parseMs), static_cast<long long>(parseCpuMs));
    std::printf("wall ratio: %.2f\n", plainMs > 0 ? double(parseMs) / double(plainMs) : 0.0);
    // The figure to compare: thread CPU time does not count waiting for a core.
    std::printf("ratio: %.2f\n", plainCpuMs > 0 ? double(parseCpuMs) / double(plainCpuMs) : 0.0);
    return rows.size() == plainLines ? 0 : 1;
}
