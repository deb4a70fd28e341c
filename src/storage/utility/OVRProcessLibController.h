#pragma once

#include <QString>

class OVRProcessLib;

// What the controller of an rsync process runner hears.
class OVRProcessLibController {
public:
    virtual ~OVRProcessLibController() = default;

    // Whole lines of standard output, each ending with "\n".
    virtual void updateProgressOfEngine(const QString &text, OVRProcessLib *engine) = 0;
    // Standard error, line by line as it arrives.
    virtual void getErrorOfEngine(const QString &text, OVRProcessLib *engine) = 0;
    // Never sent by the runner.
    virtual void processStartedOfEngine(OVRProcessLib *engine) { Q_UNUSED(engine); }
    // The process and both of its streams are done.
    virtual void processFinishedOfEngine(OVRProcessLib *engine) = 0;
};
