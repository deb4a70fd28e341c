#pragma once

#include <QString>

class OVCommandExcecuter;

// What the owner of a transfer-utility run answers. A runner calls only the
// operations its kind of run needs, so each has an empty default.
class OVCommandDelegate {
public:
    virtual ~OVCommandDelegate() = default;

    // A decoded chunk of standard output of a synchronous run with progress.
    virtual void updateProgressOfEngine(const QString &text, OVCommandExcecuter *runner)
    {
        Q_UNUSED(text);
        Q_UNUSED(runner);
    }
    // The files a file-reporting run's command line names.
    virtual QString errorFilePath() { return QString(); }
    virtual QString outFilePath() { return QString(); }
    // A chunk file was written into the listing folder (delete and search runs).
    virtual void readOutPut(OVCommandExcecuter *runner) { Q_UNUSED(runner); }
    // The asynchronous run has ended, once per run; outStr() and errorStr()
    // hold what it wrote.
    virtual void zarnTaskFinished(OVCommandExcecuter *runner) { Q_UNUSED(runner); }
};
