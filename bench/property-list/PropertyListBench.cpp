// Times reading binary property lists holding one array of 20,000 and of
// 200,000 strings, best of several passes each, and prints both times and
// their ratio: near 10 when reading is linear, near 100 when quadratic.
// Usage: bench-property-list [passes]
#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVariantList>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace {

QByteArray binaryArray(int elements)
{
    QVariantList list;
    list.reserve(elements);
    for (int i = 0; i < elements; ++i)
        list.append(QStringLiteral("/Users/someone/Documents/file %1.txt").arg(i));
    return platform::PropertyList::toData(list, platform::PlistFormat::Binary);
}

// The best time in milliseconds of reading the data `passes` times.
double bestRead(const QByteArray &data, int elements, int passes)
{
    double best = std::numeric_limits<double>::max();
    for (int pass = 0; pass < passes; ++pass) {
        QElapsedTimer timer;
        timer.start();
        const QVariantList list = platform::PropertyList::fromData(data).toList();
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        if (list.size() != elements) {
            std::fprintf(stderr, "read %lld elements instead of %d\n", qlonglong(list.size()), elements);
            std::exit(1);
        }
        best = std::min(best, elapsed);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int passes = argc > 1 ? std::max(3, std::atoi(argv[1])) : 3;
    const int small = 20000;
    const int large = 200000;
    const double smallTime = bestRead(binaryArray(small), small, passes);
    const double largeTime = bestRead(binaryArray(large), large, passes);
    std::printf("binary array of %d strings: %.2f ms (best of %d)\n", small, smallTime, passes);
    std::printf("binary array of %d strings: %.2f ms (best of %d)\n", large, largeTime, passes);
    std::printf("ratio: %.2f\n", largeTime / smallTime);
    return 0;
}
