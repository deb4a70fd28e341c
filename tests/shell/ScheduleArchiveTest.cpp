// Switching this computer to another account takes the earlier account's
// scheduled jobs out of the scheduler's archive.

#include "TestEnvironment.h"

#include "foundation/config/ApplicationFile.h"
#include "foundation/core/CollectionExtensions.h"
#include "foundation/system/HCUtilityProcesses.h"
#include "platform/ArchivedObject.h"
#include "shell/OVMainController.h"
#include "session/SessionValues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Builds an archived object of the class that namesLeft accepts when reading. The hour is fixed at
// 4 so that namesLeft can check that a surviving job kept its other fields.
QVariant item(const QString &user, const QString &account, const QString &name)
{
    platform::ArchivedObject object;
    object.className = QStringLiteral("OrvaneScheduleItem");
    object.fields = {{"username", user}, {"orvaneUserName", account}, {"scheduleName", name}, {"hour", 4}};
    return QVariant::fromValue(object);
}

class ScheduledJobsOfAnAccount : public ::testing::Test {
protected:
    void SetUp() override { QDir().mkpath(QFileInfo(path).absolutePath()); }

    // Lists the names in archive order. Two markers stand in where there is no name: <unreadable>
    // for an archive that cannot be decoded, which keeps it apart from an empty one, and <list>
    // for an entry that is no archived object.
    QStringList namesLeft()
    {
        const auto back = CollectionExtensions::initWithContentsOfArchivedFileWithKey(path, "Schedules",
                                                                                      {"OrvaneScheduleItem"});
        if (!back)
            return {"<unreadable>"};
        QStringList names;
        for (const QVariant &entry : *back) {
            if (!entry.canConvert<platform::ArchivedObject>()) {
                names << "<list>";
                continue;
            }
            const platform::ArchivedObject object = entry.value<platform::ArchivedObject>();
            EXPECT_EQ(object.fields.value("hour").toInt(), 4) << "other fields stay";
            names << object.fields.value("scheduleName").toString();
        }
        return names;
    }

    TestEnvironment env;
    OVMainController controller;
    // Declared after env, so that the path is asked for once the test environment stands.
    const QString path = SessionValues::applicationFile(ApplicationFile::SchedulerSettingsFile);
    const QString me = HCUtility::currentConsoleUserName();
};

} // namespace

TEST_F(ScheduledJobsOfAnAccount, OnlyTheEarlierAccountsJobsGo)
{
    // For alice, three forms must match: "alice: " plus the console user, the bare name, and
    // another username whose orvaneUserName is alice. The rest stay: bob, alice with another
    // computer user, a plain list, and alicia, which a mere prefix test on the name would take.
    const QVariantList items{item("alice: " + me, "alice", "mine"),
                             item("alice", "", "bare name"),
                             item("carol: " + me, "alice", "names alice as its account"),
                             item("bob: " + me, "bob", "another account"),
                             item("alice: someone-else", "", "another user of this computer"),
                             QVariantList{"kept", "as", "it", "is"},
                             item("alicia: " + me, "alicia", "a longer name")};
    ASSERT_TRUE(CollectionExtensions::writeToArchivedFileWithKey(items, path, "Schedules"));
    // Narrowed to 0600 first, so that the 0660 found below must come from the deletion and not
    // from the way the archive was first written.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    controller.deleteScheduledJobsForUser("alice");
    EXPECT_EQ(namesLeft(), (QStringList{"another account", "another user of this computer", "<list>", "a longer name"}));
    struct stat mode {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 0777, 0660u) << "the archive is the shared group's";

    controller.deleteScheduledJobsForUser("alice");
    EXPECT_EQ(namesLeft().size(), 4) << "a second time finds nothing more";
}

TEST_F(ScheduledJobsOfAnAccount, MissingOrDamagedArchiveIsLeftAsItIs)
{
    QFile::remove(path);
    controller.deleteScheduledJobsForUser("alice");
    EXPECT_FALSE(QFileInfo::exists(path));

    QFile damaged(path);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // If an undecodable archive were treated as an empty one, the deletion could write an empty
    // list over these bytes.
    damaged.write("not an archive");
    damaged.close();
    controller.deleteScheduledJobsForUser("alice");
    QFile back(path);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), "not an archive");

    // An empty name is no account: nothing is matched on it.
    const QVariantList items{item(": " + me, "", "no account"), item("", "", "empty")};
    // With an empty name, the two username forms would become ": " plus the console user and the
    // bare empty text, which is just what these two items hold; both must stay.
    ASSERT_TRUE(CollectionExtensions::writeToArchivedFileWithKey(items, path, "Schedules"));
    controller.deleteScheduledJobsForUser("");
    EXPECT_EQ(namesLeft(), (QStringList{"no account", "empty"}));
}
