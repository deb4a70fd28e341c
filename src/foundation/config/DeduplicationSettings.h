#pragma once

#include <QString>

#include <functional>

// The deduplication settings file of an account, read by the daemon:
// "OptimizeCpu" (the optimize-CPU option) and "deduplicationEnabled", kept
// opposite. The sign-in creates it; the settings pane changes it only while
// it exists.
class DeduplicationSettings {
public:
    struct State {
        bool readable = false;
        bool hasOptimizeCpu = false;
        bool optimizeCpu = false;
        // Missing reads as on.
        bool deduplicationEnabled = true;
        // As a boolean: missing is off (what a save compares with).
        bool storedDeduplicationEnabled = false;
    };

    static QString path(const QString &userName);
    // readable is false for a missing file as for one that cannot be read.
    static State read(const QString &userName);
    // Both keys from the option; false with the reason when not written.
    static bool write(const QString &userName, bool optimizeCpu, QString *error = nullptr);
    // Only the option, the rest of the file kept.
    static bool writeOptimizeCpu(const QString &userName, bool optimizeCpu, QString *error = nullptr);
};
