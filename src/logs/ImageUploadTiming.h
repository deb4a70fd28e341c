#pragma once

#include <QThread>

// The pauses of the image jobs (between images, between upload attempts,
// before a flush looks again), all counted in one unit so that a test can
// shrink them together.
struct ImageUploadTiming {
    int secondMs = 1000;

    int milliseconds(int seconds) const { return seconds * secondMs; }
    void pause(int seconds) const
    {
        if (seconds * secondMs > 0)
            QThread::msleep(static_cast<unsigned long>(seconds * secondMs));
    }
};
