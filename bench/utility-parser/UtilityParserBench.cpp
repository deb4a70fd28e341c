// Times, on a listing of 1,000,000 lines, a plain read-and-split of the file
// against two paths over the same bytes: the utility output parser alone
// (each line into a row of strings), and the folder listing's handling of a
// finished run (the rows the listing keeps, and its error checks). Prints the
// times and the ratios to read-and-split.
// Usage: bench-utility-parser [lines] [plain|parse|listing]
// With a path named, only that path runs, once: for its peak memory, measured
// from outside (e.g. /usr/bin/time -v).
#include "../UtilityOutputRows.h"

#include "storage/operations/ZarnListingController.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QStringView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>

namespace {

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

// The utility's output as the runner holds it at the end of a run.
QString readOutput(const QString &path)
{
    return QString::fromUtf8(readAll(path));
}

qsizetype plainSplit(const QString &path)
{
    const QString text = readOutput(path);
    return QStringView(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size();
}

void parseRows(const QString &path, QList<UtilityRow> *rows)
{
    parseUtilityOutput(readOutput(path), rows);
}

// What the listing does with a finished run's output and error text.
void listRows(const QString &path, ZarnListingController *controller)
{
    const QString output = readOutput(path);
    controller->parseListingOutput(output, QString());
}

struct Timing {
    qint64 wallMs = std::numeric_limits<qint64>::max();
    qint64 cpuMs = std::numeric_limits<qint64>::max();

    void time(const std::function<void()> &work)
    {
        QElapsedTimer timer;
        timer.start();
        const qint64 cpu = threadCpuMs();
        work();
        cpuMs = std::min(cpuMs, threadCpuMs() - cpu);
        wallMs = std::min(wallMs, timer.elapsed());
    }
};

void printRatio(const char *what, const Timing &path, const Timing &plain)
{
    std::printf("%s (best of 5): %lld ms wall, %lld ms cpu; wall ratio %.2f, ratio %.2f\n", what,
                static_cast<long long>(path.wallMs), static_cast<long long>(path.cpuMs),
                plain.wallMs > 0 ? double(path.wallMs) / double(plain.wallMs) : 0.0,
                plain.cpuMs > 0 ? double(path.cpuMs) / double(plain.cpuMs) : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? QByteArray(argv[1]).toInt() : 1'000'000;
    const QByteArray only = argc > 2 ? QByteArray(argv[2]) : QByteArray();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("listing.txt"));
    qsizetype outputBytes = 0;
    {
        QFile file(path);
        const QByteArray text = listing(lines);
        outputBytes = text.size();
        if (!file.open(QIODevice::WriteOnly) || file.write(text) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    std::printf("output: %lld lines, %lld bytes\n", static_cast<long long>(lines),
                static_cast<long long>(outputBytes));

    if (!only.isEmpty()) {
        qsizetype count = 0;
        if (only == "plain") {
            count = plainSplit(path);
        } else if (only == "parse") {
            QList<UtilityRow> rows;
            parseRows(path, &rows);
            count = rows.size();
        } else if (only == "listing") {
            ZarnListingController controller;
            listRows(path, &controller);
            count = lines; // the rows stay with the controller until a view asks
        } else {
            std::fprintf(stderr, "unknown path %s\n", only.constData());
            return 2;
        }
        std::printf("%s: %lld\n", only.constData(), static_cast<long long>(count));
        return 0;
    }

    // Each path alternates with read-and-split, pass after pass, and each
    // keeps its best time, so that a busy machine or a cold cache does not
    // favour either. The two paths run in loops of their own: what one leaves
    // in the heap would change what the other pays for its memory.
    constexpr int kPasses = 5;
    Timing plain;
    Timing parse;
    qsizetype plainLines = 0;
    QList<UtilityRow> rows;
    for (int pass = 0; pass < kPasses; ++pass) {
        plain.time([&] { plainLines = plainSplit(path); });
        // The rows of the pass before are freed outside the timings.
        rows.clear();
        rows.squeeze();
        parse.time([&] { parseRows(path, &rows); });
    }
    const qsizetype parsedRows = rows.size();
    rows.clear();
    rows.squeeze();

    Timing listingPlain;
    Timing list;
    for (int pass = 0; pass < kPasses; ++pass) {
        listingPlain.time([&] { plainSplit(path); });
        ZarnListingController controller;
        list.time([&] { listRows(path, &controller); });
    }

    std::printf("lines: %lld, rows: %lld\n", static_cast<long long>(plainLines), static_cast<long long>(parsedRows));
    std::printf("read and split (best of %d): %lld ms wall, %lld ms cpu\n", kPasses,
                static_cast<long long>(plain.wallMs), static_cast<long long>(plain.cpuMs));
    printRatio("read, split and parse into rows", parse, plain);
    std::printf("read and split, beside the listing (best of %d): %lld ms wall, %lld ms cpu\n", kPasses,
                static_cast<long long>(listingPlain.wallMs), static_cast<long long>(listingPlain.cpuMs));
    printRatio("listing's handling of the output", list, listingPlain);
    // The figures to compare: thread CPU time does not count waiting for a core.
    std::printf("ratio: %.2f\n", plain.cpuMs > 0 ? double(parse.cpuMs) / double(plain.cpuMs) : 0.0);
    std::printf("listing ratio: %.2f\n",
                listingPlain.cpuMs > 0 ? double(list.cpuMs) / double(listingPlain.cpuMs) : 0.0);
    return parsedRows == plainLines ? 0 : 1;
}
