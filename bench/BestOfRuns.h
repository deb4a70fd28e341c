#pragma once

#include <QtGlobal>

#include <algorithm>

// The best time of each side over interleaved runs (baseline, then the
// measured side, in each run), so that load that comes and goes falls on
// both alike. Times in nanoseconds.
struct BestOfRuns {
    qint64 baseline = -1;
    qint64 measured = -1;
    double ratio() const { return double(measured) / double(baseline); }
};

template <class Baseline, class Measured>
BestOfRuns bestOfInterleavedRuns(int runs, Baseline baseline, Measured measured)
{
    BestOfRuns best;
    for (int run = 0; run < runs; ++run) {
        const qint64 b = baseline();
        const qint64 m = measured();
        best.baseline = best.baseline < 0 ? b : std::min(best.baseline, b);
        best.measured = best.measured < 0 ? m : std::min(best.measured, m);
    }
    return best;
}
