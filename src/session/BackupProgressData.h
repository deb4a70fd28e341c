#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The "progressData" of an online backup's progress read by key. Every
// figure is optional and shown as the daemon wrote it: a text or a number.
// A value of another kind is traced and left out; texts are cut to what a
// label shows.
struct BackupProgressData {
    QString elapsedTime;
    std::optional<QString> percentage;
    std::optional<QString> dedupCompletedFiles;
    std::optional<QString> dedupRemainingFiles;
    std::optional<QString> estimatedTime;
    // The file being sent, with its size and the transfer's mode.
    std::optional<QString> fileName;
    QString fileSize;
    QString transferMode;
    qint64 totalFileCount = 0;
    std::optional<QString> transferSpeed;

    static BackupProgressData read(const QVariantMap &progressData);
};
