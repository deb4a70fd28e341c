// Times the search view over 100,000 result rows: 100 pages of 1000 utility
// lines parsed by the search engine and delivered to the view as a search
// delivers them, converted and shown, each page archived at its end, and
// then every page shown again from its archive. The baseline reads the same
// 100 pages of utility output and parses them into rows, no more. Three
// interleaved runs; the best of each is reported with their ratio, and the
// view's longest main-thread gap (MainThreadGaps) while pages arrive and
// are shown again.

#include "../BenchRoot.h"
#include "../BestOfRuns.h"
#include "../MainThreadGaps.h"

#include "foundation/config/User.h"
#include "restore/SearchPageArchive.h"
#include "restore/SearchViewController.h"
#include "storage/operations/ZarnSearchController.h"
#include "storage/operations/ZarnSearchControllerDelegateProtocol.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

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

// The view as the engine feeds it: each page a turn of the event loop, as
// a utility run's output arrives; the engine parses the page and hands the
// rows to the view, the page ends, and the view archives it. Then the user
// pages back through every page, one a turn. Ends when the archive's files
// are all written (watched from the event loop, so that waiting for them is
// no gap).
GapsAndTime viewRun(const QList<QStringList> &pages)
{
    SearchViewController view;
    view.initializers();
    ZarnSearchController *engine = view.zarnSearchController();
    engine->createTempSearchFolder();
    view.view();
    int step = 0;
    std::function<void()> next;
    const GapsAndTime gaps = measureMainThreadGaps([&](std::function<void()> done) {
        next = [&, done] {
            if (step < kPages) {
                const int p = step;
                engine->setMCurrentPageIndex(p);
                engine->setMMaxPageIndex(p);
                // A new page starts empty (without asking the utility here).
                if (p > 0)
                    view.searchDidCancel(engine);
                engine->parseSearchOutput(pages.at(p));
                view.searchDidFinishSuccessfully(engine);
            } else if (step < 2 * kPages) {
                const int p = 2 * kPages - 1 - step;
                engine->setMCurrentPageIndex(p);
                view.fetchFromFileOrServer(p);
                if (view.mSearchResult().size() != kPageRows)
                    std::fprintf(stderr, "page %d came back with %lld rows\n", p,
                                 static_cast<long long>(view.mSearchResult().size()));
            } else if (view.pageArchive().waitForWrites(0)) {
                done();
                return;
            }
            step = std::min(step + 1, 2 * kPages);
            QTimer::singleShot(0, next);
        };
        next();
    });
    engine->deleteTempSearchFolder();
    return gaps;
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
    BestOfRuns best;
    BestOfRuns gap;
    for (int run = 0; run < 3; ++run) {
        const qint64 plain = baseline(pages);
        const GapsAndTime view = viewRun(pages);
        keepBestGaps(gap, best, GapsAndTime{0, plain}, view);
    }
    std::printf("plain parse of 100 pages:        %8.1f ms\n", best.baseline / 1e6);
    std::printf("view: shown, archived, reshown:  %8.1f ms\n", best.measured / 1e6);
    std::printf("longest main-thread gap (view):  %8.1f ms\n", gap.measured / 1e6);
    std::printf("ratio: %.2f\n", best.ratio());
    return 0;
}
