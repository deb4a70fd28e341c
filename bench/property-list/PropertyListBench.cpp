// Times reading binary property lists holding one array of 20,000 and of
// 200,000 strings, best of several passes each, and prints both times and
// their ratio: near 10 when reading is linear, near 100 when quadratic.
// Then times writing 100,000 search-result rows in the binary form, ours
// against the system library's writer (building its nodes included), best
// of the passes each, interleaved, and prints their ratio.
// Usage: bench-property-list [passes]
#include "platform/PropertyList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVariantList>

#include <plist/plist.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>

namespace {

// Each string carries its own index, so no two elements are equal and the data has to hold one
// string per element. The bytes are made once per size, before bestRead() starts its clock, and
// every pass reads the same ones.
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
    // The largest double loses to the first measured pass. With no pass at all it would be
    // returned as it is, which main() rules out by asking for at least 3.
    double best = std::numeric_limits<double>::max();
    for (int pass = 0; pass < passes; ++pass) {
        QElapsedTimer timer;
        timer.start();
        const QVariantList list = platform::PropertyList::fromData(data).toList();
        // Taken before the size check, so the figure holds the parse and the conversion to a list,
        // no more. Nanoseconds over 1e6 give milliseconds: 2,500,000 ns becomes 2.5.
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        // A parse that fails early is fast and would win as the best time, so a wrong count ends
        // the run.
        if (list.size() != elements) {
            std::fprintf(stderr, "read %lld elements instead of %d\n", qlonglong(list.size()), elements);
            std::exit(1);
        }
        best = std::min(best, elapsed);
    }
    return best;
}

QVariantList searchRows(int count)
{
    QVariantList rows;
    rows.reserve(count);
    for (int i = 0; i < count; ++i)
        rows << QVariantMap{{QStringLiteral("fname"), QStringLiteral("/Mac/Docs/folder-%1/file-%2.txt").arg(i % 97).arg(i)},
                            {QStringLiteral("restype"), QStringLiteral("F")},
                            {QStringLiteral("size"), qlonglong(i) * 7},
                            {QStringLiteral("file_ver"), qlonglong(2)},
                            {QStringLiteral("mod_time"), QStringLiteral("2024/01/15 10:00:00")},
                            {QStringLiteral("thumb"), false},
                            {QStringLiteral("ref_id"), QString::number(i + 1)}};
    return rows;
}

// The library's nodes for the shapes searchRows() holds.
plist_t libraryNode(const QVariant &value)
{
    // Works depth first: each child node is finished before it is put into its dictionary or
    // array. The container then owns it, so freeing the root frees the whole tree.
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        plist_t dict = plist_new_dict();
        const QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            plist_dict_set_item(dict, it.key().toUtf8().constData(), libraryNode(it.value()));
        return dict;
    }
    case QMetaType::QVariantList: {
        plist_t array = plist_new_array();
        for (const QVariant &element : value.toList())
            plist_array_append_item(array, libraryNode(element));
        return array;
    }
    case QMetaType::Bool:
        return plist_new_bool(value.toBool());
    case QMetaType::LongLong:
        // The cast is right for numbers of zero and above, such as the largest size here, 99,999 *
        // 7 = 699,993. A negative one would wrap to a huge value.
        return plist_new_uint(uint64_t(value.toLongLong()));
    default:
        return plist_new_string(value.toString().toUtf8().constData());
    }
}

double msecsOf(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // atoi() gives 0 for text that is no number, so "abc" and "1" both end up as 3 passes, while
    // "10" stays 10.
    const int passes = argc > 1 ? std::max(3, std::atoi(argv[1])) : 3;
    const int small = 20000;
    const int large = 200000;
    const double smallTime = bestRead(binaryArray(small), small, passes);
    const double largeTime = bestRead(binaryArray(large), large, passes);
    std::printf("binary array of %d strings: %.2f ms (best of %d)\n", small, smallTime, passes);
    std::printf("binary array of %d strings: %.2f ms (best of %d)\n", large, largeTime, passes);
    std::printf("ratio: %.2f\n", largeTime / smallTime);

    const QVariantList rows = searchRows(100000);
    double ours = std::numeric_limits<double>::max();
    double library = std::numeric_limits<double>::max();
    for (int pass = 0; pass < passes; ++pass) {
        // The returned bytes are released inside the timed call, as the library's buffer and nodes
        // are below. An empty result means the write failed, and its short time must not count.
        ours = std::min(ours, msecsOf([&] {
                            if (platform::PropertyList::toData(rows, platform::PlistFormat::Binary).isEmpty())
                                std::exit(1);
                        }));
        library = std::min(library, msecsOf([&] {
                               plist_t root = libraryNode(rows);
                               char *bytes = nullptr;
                               uint32_t length = 0;
                               plist_to_bin(root, &bytes, &length);
                               // The buffer and the node tree are separate allocations; both are
                               // freed in each pass, or memory would grow from pass to pass.
                               plist_to_bin_free(bytes);
                               plist_free(root);
                           }));
    }
    std::printf("writing 100000 rows: ours %.1f ms, the library's %.1f ms (best of %d)\n", ours, library, passes);
    // Below 1 our writer is the faster one: 150 ms against 300 ms prints 0.50.
    std::printf("ratio ours/library: %.2f\n", ours / library);
    return 0;
}
