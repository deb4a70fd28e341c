#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// What one progress report of a local backup shows, read from its data:
// the "progressData" of an "operationProgress" message or the data of a
// typed "InProgress" message (both name their keys alike). Absent keys
// leave their line as it is.
namespace LocalBackupProgress {

struct Shown {
    // Only while the file count is known: the level bar's value and the
    // "45 %" text of the tab list's mini progress.
    std::optional<double> level;
    std::optional<QString> miniPercentage;
    // From 1 % on: the ring's value and the percentage label.
    std::optional<int> ring;
    std::optional<QString> estimatedTime;
    std::optional<QString> elapsedTime;
    std::optional<QString> speed;
    std::optional<QString> fileLine;
    std::optional<qint64> totalFileCount;
};

// "percentage" is a number or a text read in the C locale; anything else
// counts as 0.
double percentage(const QVariant &value);
// The percentage as the labels write it ("45", "45.5").
QString percentageText(const QVariant &value);

Shown read(const QVariantMap &data, bool showPercentage);

// The failure the private-key alert answers instead of a summary.
bool isEncryptionFailure(const QString &text);

} // namespace LocalBackupProgress
