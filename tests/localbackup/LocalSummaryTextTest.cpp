#include "TestEnvironment.h"

#include "localbackup/LocalBackupProgress.h"
#include "ui/BackupSummary.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <optional>

// The summary of a local backup from the daemon's statistics: the lines of
// the device, the error line with or without its own line break, the
// ejected-disk sentence ended, the mismatch line, no Trash note.
TEST(LocalSummaryText, EngineSummaryLines)
{
    TestEnvironment env;
    const QVariantMap base{{"startTime", "07-04-2025 10:15:00 am"}, {"endTime", "07-04-2025 10:42:10"},
                           {"fileCountConsideredForEngine", 10}, {"fileCountSyncForEngine", 3},
                           {"fileCountSuccessForEngine", 5}, {"fileCountFailureForEngine", 0},
                           {"totalBackedUpFileSizeForEngine", 5000}};
    const QString head = "Start Time: 07-04-2025 10:15:00 \nEnd  Time: 07-04-2025 10:42:10 \n\n"
                         "Files considered for backup: 10 \nFiles already present in your device: 3 \n"
                         "Files backed up now: 5, Size: 5 KB \n";
    const struct {
        const char *name;
        QVariantMap more;
        QString tail;
    } cases[] = {
        {"clean", {}, ""},
        {"failures", {{"fileCountFailureForEngine", 2}}, "Files failed to backup: 2"},
        {"error", {{"errorString", "Disk is full"}}, "\nDisk is full"},
        {"error with its own break", {{"errorString", "\nDisk is full"}}, "\nDisk is full"},
        {"ejected disk",
         {{"errorString", "Error: Backup failed since the selected disk for local backup was ejected (code 5)"}},
         "\nBackup failed since the selected disk for local backup was ejected."},
        {"mismatch", {{"DidFailureCountMismatchOccur", true}},
         "\nSome files / folders could not be backed up due to an unexpected error."},
        {"no mismatch", {{"DidFailureCountMismatchOccur", false}}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap stats = base;
        for (auto it = c.more.begin(); it != c.more.end(); ++it)
            stats.insert(it.key(), it.value());
        EXPECT_EQ(BackupSummary::localEngineSummary(stats).toStdString(), (head + c.tail).toStdString());
    }
}

// The typed path's summary counts the files considered itself and ends
// with the closing text.
TEST(LocalSummaryText, LegacySummaryLines)
{
    TestEnvironment env;
    const QVariantMap data{{"StartTime", "07-04-2025 10:15:00 am"}, {"succesFileCount", 4},
                           {"incSuccessFileCount", 1}, {"failureFileCount", 2}, {"TotalBackedupSize", 4000}};
    EXPECT_EQ(BackupSummary::localLegacySummary(data, "\nReason: late.", "07-04-2025 10:20:00 pm", 40).toStdString(),
              "Start Time: 07-04-2025 10:15:00 \nEnd  Time: 07-04-2025 10:20:00 PM \n"
              "Files considered for backup: 40 \nFiles already present in your device: 1 \n"
              "Files backed up now: 4, Size: 4 KB\nFiles failed to backup: 2\nReason: late.");
}

// "percentage" is a number or a C-locale text; anything else counts as 0,
// whatever the user's locale.
TEST(LocalProgressData, PercentageAndLabels)
{
    TestEnvironment env;
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German));
    const struct {
        QVariant value;
        double number;
        const char *mini;
        std::optional<int> ring;
    } cases[] = {
        {45, 45, "45 %", 45},         {"45", 45, "45 %", 45},   {"12.5", 12.5, "12.5 %", 12},
        {0.5, 0.5, "0.5 %", std::nullopt}, {"12,5", 0, "0 %", std::nullopt}, {"lots", 0, "0 %", std::nullopt},
        {QVariant(), 0, "0 %", std::nullopt}, {QVariantList{1}, 0, "0 %", std::nullopt}, {" 7 ", 7, "7 %", 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mini);
        EXPECT_DOUBLE_EQ(LocalBackupProgress::percentage(c.value), c.number);
        const LocalBackupProgress::Shown shown = LocalBackupProgress::read({{"percentage", c.value}}, true);
        EXPECT_EQ(shown.miniPercentage.value_or("").toStdString(), c.mini);
        EXPECT_EQ(shown.ring, c.ring);
    }
    QLocale::setDefault(before);

    // Before the count is known nothing of the percentage shows; the other
    // lines follow their keys, and absent keys leave theirs alone.
    const LocalBackupProgress::Shown counting =
        LocalBackupProgress::read({{"percentage", 50}, {"transferSpeed", "1 out of 2"}}, false);
    EXPECT_FALSE(counting.level);
    EXPECT_FALSE(counting.ring);
    EXPECT_EQ(counting.speed.value_or(""), "1 out of 2");
    EXPECT_FALSE(counting.fileLine);
    EXPECT_FALSE(counting.totalFileCount);
    EXPECT_FALSE(counting.estimatedTime);
}
