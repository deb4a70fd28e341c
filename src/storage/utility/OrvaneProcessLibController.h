#pragma once

#include <QString>

class OrvaneProcessLib;

// What the controller of an engine process runner hears. Every call names the
// runner that sends it, so one controller can own several runners.
class OrvaneProcessLibController {
public:
    virtual ~OrvaneProcessLibController() = default;

    // One or more complete output lines, each ending with "\n".
    virtual void updateProgressOfEngine(const QString &text, OrvaneProcessLib *engine) = 0;
    // Error text as the error file grows.
    virtual void getErrorOfEngine(const QString &text, OrvaneProcessLib *engine) = 0;
    // A run has ended (sent a second after the end, unless switched off).
    virtual void processFinishedOfEngine(OrvaneProcessLib *engine) = 0;
    // Never sent by this runner.
    virtual void processStartedOfEngine(OrvaneProcessLib *engine) { Q_UNUSED(engine); }
};
