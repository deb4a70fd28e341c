#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// What the trees and the size lists need to know of a path on a network
// drive, read on a thread of its own: a hung mount stalls that thread, never
// the main thread. Answers are kept a short while and announced on the main
// thread; a path has at most one read running.
class NetworkDiskProbe {
public:
    struct Facts {
        bool exists = false;
        bool isDir = false;
        qint64 size = 0;
        // A volume's used bytes; empty for anything that is no volume.
        QString usedBytes;
    };

    // answered runs on the main thread after each read that ends.
    explicit NetworkDiskProbe(std::function<void()> answered);
    ~NetworkDiskProbe();
    NetworkDiskProbe(const NetworkDiskProbe &) = delete;
    NetworkDiskProbe &operator=(const NetworkDiskProbe &) = delete;

    // The facts of a recent read; otherwise nothing, and a read starts.
    std::optional<Facts> facts(const QString &path);
    // Reads on the calling thread.
    static Facts read(const QString &path, const QStringList &mountedVolumes);
    // Called on the reading thread before each read; tests hold a read here.
    void setReadHook(std::function<void(const QString &)> hook);
    void setMaxAgeMs(qint64 milliseconds);

private:
    struct Shared;
    std::shared_ptr<Shared> mShared;
};
