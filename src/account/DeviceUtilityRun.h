#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

// One transfer-utility run as a ZarnDeviceJob (it may take up to 900 s; the
// event loop runs meanwhile); the result comes back on the main thread, and
// only while the context object still exists.
class DeviceUtilityRun {
public:
    struct Result {
        QString output;
        QString error;
    };

    static void start(QObject *context, const QStringList &arguments, std::function<void(const Result &)> done);
    // Other work than a utility run on a worker thread, then done on the
    // main thread.
    static void onWorker(QObject *context, std::function<void()> work, std::function<void()> done = {});
};
