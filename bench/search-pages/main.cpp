// Times the search view over 100,000 result rows: 100 pages of 1000 utility
// lines parsed by the search engine and delivered to the view as a search
// delivers them, converted and shown, each page archived at its end, and
// then every page shown again from its archive. The baseline reads the same
// 100 pages of utility output and parses them into rows, no more. Three
// interleaved runs; the best of each is reported with their ratio.

#include "../BenchRoot.h"
#include "../BestOfRuns.h"

#include "foundation/config/User.h"
#include "restore/SearchViewController.h"
#include "storage/operations/ZarnSearchController.h"
#include "storage/operations/ZarnSearchControllerDelegateProtocol.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

constexpr int kPages = 100;
constexpr int kPageRows = 1000;

QList<QStringList> utilityPages()
{
    QList<QStringList> pages;
    for (int p = 0; p < kPages; ++p) {
        QStringList lines;
        for (int i = 0; i < kPageRows; ++i) {
            const int id = p * kPageRows + i;
            lines << QStringLiteral("<item fname=\"/Mac/Docs/folder-%1/file-%2.txt\" restype=\"F\" size=\"%3\" "
                                    "file_ver=\"2\" mod_time=\"2024/01/15 10:00:00\" thumb=\"0\" in_trash=\"0\" "
                                    "ref_id=\"%4\" />")
                         .arg(id % 97)
                         .arg(id)
                         .arg(id * 7)
                         .arg(id + 1);
        }
        pages << lines;
    }
    return pages;
}

// Keeps the rows and nothing else.
class Collector : public ZarnSearchControllerDelegateProtocol {
public:
    void searchDidStart(ZarnSearchController *) override {}
    void searchDidReceiveDataWithObject(const QVariantList &batch, ZarnSearchController *) override { rows += batch.size(); }
    void searchDidFinishSuccessfully(ZarnSearchController *) override {}
    void searchDidFailWithError(const QString &, ZarnSearchController *) override {}
    void searchDidCancel(ZarnSearchController *) override {}
    qsizetype rows = 0;
};

qint64 baseline(const QList<QStringList> &pages)
{
    QElapsedTimer clock;
    clock.start();
    Collector collector;
    ZarnSearchController engine;
    engine.setDelegate(&collector);
    for (const QStringList &page : pages)
        engine.parseSearchOutput(page);
    if (collector.rows != qsizetype(kPages) * kPageRows)
        std::fprintf(stderr, "baseline parsed %lld rows\n", static_cast<long long>(collector.rows));
    return clock.nsecsElapsed();
}

// The view as the engine feeds it: the engine parses each page and hands the
// rows to the view, the page ends, and the view archives it; then the user
// pages back through every page.
qint64 viewRun(const QList<QStringList> &pages)
{
    QElapsedTimer clock;
    clock.start();
    SearchViewController view;
    view.initializers();
    ZarnSearchController *engine = view.zarnSearchController();
    engine->createTempSearchFolder();
    view.view();
    for (int p = 0; p < kPages; ++p) {
        engine->setMCurrentPageIndex(p);
        engine->setMMaxPageIndex(p);
        // A new page starts empty (without asking the utility here).
        if (p > 0)
            view.searchDidCancel(engine);
        engine->parseSearchOutput(pages.at(p));
        view.searchDidFinishSuccessfully(engine);
    }
    for (int p = kPages - 1; p >= 0; --p) {
        engine->setMCurrentPageIndex(p);
        view.fetchFromFileOrServer(p);
        if (view.mSearchResult().size() != kPageRows)
            std::fprintf(stderr, "page %d came back with %lld rows\n", p,
                         static_cast<long long>(view.mSearchResult().size()));
    }
    const qint64 elapsed = clock.nsecsElapsed();
    engine->deleteTempSearchFolder();
    return elapsed;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchRoot root;
    QApplication app(argc, argv);
    User::sharedUser()->setZarnUser(true);
    User::sharedUser()->setUserName(QStringLiteral("bench"));
    const QList<QStringList> pages = utilityPages();
    const BestOfRuns best = bestOfInterleavedRuns(3, [&] { return baseline(pages); }, [&] { return viewRun(pages); });
    std::printf("plain parse of 100 pages:        %8.1f ms\n", best.baseline / 1e6);
    std::printf("view: shown, archived, reshown:  %8.1f ms\n", best.measured / 1e6);
    std::printf("ratio: %.2f\n", best.ratio());
    return 0;
}
