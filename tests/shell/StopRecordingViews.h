#pragma once

#include "restore/RemoteViewController.h"

#include <QObject>

// Counts, from the real restore view's steps, the stops the main controller
// asks of it and the re-index stops.
struct RemoteStops {
    int stops = 0;
    int reindexStops = 0;
    QObject context;
    explicit RemoteStops(RemoteViewController *view)
    {
        QObject::connect(view, &RemoteViewController::stepTaken, &context, [this](const QString &step) {
            if (step == QLatin1String("remote.stopProcess"))
                ++stops;
            else if (step == QLatin1String("remote.stopReIndexing"))
                ++reindexStops;
        });
    }
};
