// The backup tab's other tools, as a user reaches them: the exclusion window
// and archive cleanup.

#include "Road.h"

#include "backup/ArchiveCleanupPreparation.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>

class BackupTabToolsRoad : public Road {
protected:
    void SetUp() override
    {
        Road::SetUp();
        account().kind = AccountKind::Storage;
        ASSERT_TRUE(QDir().mkpath(env.home() + QStringLiteral("/Documents")));
    }
    // A backup set, chosen as a new user does: Backup Now offers the default
    // selection, and the backup itself is declined.
    void chooseTheDefaultSet()
    {
        answer(QStringLiteral("There are no files / folders selected for backup. Would you like Orvane Backup to "
                              "automatically select the files / folders for backup?"),
               QStringLiteral("Yes"));
        // The home has only Documents of the desktop's folders: the question says
        // which of the others are not selected.
        answer(QStringLiteral("Not selected, as these folders do not exist: %1/Desktop, %1/Music, %1/Pictures.\n"
                              "Would you like to start Backup Now?")
                   .arg(env.home()),
               QStringLiteral("No"));
        press(QStringLiteral("Backup Now"));
        ASSERT_TRUE(waitForCondition([this] { return armedStepsRan(); }));
    }
    // The settings file's entry of the account.
    QVariantMap exclusionsEntry() const
    {
        return platform::PropertyList::readDictionary(applicationFile(118)).value(QStringLiteral("alice")).toMap();
    }
    static void writeLines(const QString &path, const QStringList &lines)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    }
};

TEST_F(BackupTabToolsRoad, ANameExcludedInTheExclusionWindowIsSavedAndTheDaemonTold)
{
    signIn();
    press(QStringLiteral("Exclusions"));
    toggle(QStringLiteral("Names containing"));
    press(QStringLiteral("Add a name"));
    enterText(QStringLiteral("*.tmp"));
    daemon.clearReceived();
    press(QStringLiteral("Save"));
    ASSERT_TRUE(daemonReceived(QStringLiteral("ExcludeChanged")));
    const QVariantMap names = exclusionsEntry().value(QStringLiteral("Partial File Exclusion")).toMap();
    EXPECT_EQ(names.value(QStringLiteral("*.tmp")).toInt(), 1) << QStringList(names.keys()).join(' ').toStdString();
}

TEST_F(BackupTabToolsRoad, ArchiveCleanupDeletesWhatTheDaemonFoundGone)
{
    signIn();
    chooseTheDefaultSet();
    press(QStringLiteral("Archive Cleanup"));
    press(QStringLiteral("Cleanup Now"));
    ASSERT_TRUE(daemonReceived(QStringLiteral("ArchiveCleanup")));
    EXPECT_EQ(daemonData(QStringLiteral("ArchiveCleanup")).first().value(QStringLiteral("state")).toString(),
              QStringLiteral("start"));

    // The daemon found one file of the set gone from the computer.
    const QString gone = env.home() + QStringLiteral("/Documents/old.txt");
    const auto lists = ArchiveCleanupPreparation::Lists::forUser(QStringLiteral("alice"));
    writeLines(lists.daemonConsidered, {gone, env.home() + QStringLiteral("/Documents/kept.txt")});
    writeLines(lists.daemonDeleted, {gone});
    zarn->answer({QStringLiteral("--delete-items")}, ZarnStandIn::Run::printing({"<item op=\"deleted\" fname=\"/" + gone.toUtf8() + "\" />\n"}));
    daemon.clearReceived();
    daemon.send({{QStringLiteral("type"), QStringLiteral("archiveCleanup")},
                 {QStringLiteral("data"), QVariantMap{{QStringLiteral("state"), QStringLiteral("FetchComplete")}}}});

    // The list is shown; the user deletes it from the account.
    find(QStringLiteral("Delete"));
    press(QStringLiteral("Delete"));
    ASSERT_TRUE(daemonReceived(QStringLiteral("ArchiveCleanup")));
    EXPECT_EQ(daemonData(QStringLiteral("ArchiveCleanup")).first().value(QStringLiteral("state")).toString(),
              QStringLiteral("deleted"));
    const QList<ZarnStandIn::Received> deletions = utilityRuns({QStringLiteral("--delete-items")});
    ASSERT_EQ(deletions.size(), 1);
}
