/*
 * Checks the drive index by writing entries into a temporary folder and comparing the resulting
 * text and file modes. Each write reads the entries already there, keeps those of other devices
 * and puts the given one last, so the order of the writes in a test decides the expected text.
 */
#include "TestEnvironment.h"

#include "session/DeviceDBPathsWriter.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// A file that cannot be opened reads as an empty string, so a missing index shows up as a text
// mismatch.
QString read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Keeps the permission bits and drops the file type; 0 means that stat failed.
mode_t modeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// Derives the id from the root: "A" gives ovd{id-A}dvo, which the file holds as id-A. The leading
// slash of the nickname is not written either.
DeviceDBPathsWriter::Entry entry(const QString &root, const QString &nickname = QStringLiteral("/Studio"))
{
    return DeviceDBPathsWriter::entryFor(QStringLiteral("ovd{id-%1}dvo").arg(root), root, QStringLiteral("Alice"),
                                         nickname);
}

} // namespace

TEST(DeviceDBPathsWriter, KeepsOtherDevicesAndPutsThisOneLast)
{
    TestEnvironment env;
    const QString path = env.root() + QStringLiteral("/drive/OrvaneLocal/Alice/dbpaths.xml");
    ASSERT_TRUE(DeviceDBPathsWriter::write(path, entry(QStringLiteral("A"), QStringLiteral("/Old A"))));
    ASSERT_TRUE(DeviceDBPathsWriter::write(path, entry(QStringLiteral("B"), QStringLiteral("/Old B"))));
    // The second write for B must replace its first entry: "Old B" is gone from the text below,
    // while A stays.
    ASSERT_TRUE(DeviceDBPathsWriter::write(path, entry(QStringLiteral("B"))));

    EXPECT_EQ(read(path),
              QStringLiteral("<dbpaths> \n"
                             " \n <dbpathinfo serverroot=\"A\" deviceid=\"id-A\" dbpath=\"/LDBNEW/A/Alice.hcenc\" "
                             "nickname=\"Old A\"  />\n "
                             " \n  <dbpathinfo  serverroot=\"B\" deviceid=\"id-B\" dbpath=\"/LDBNEW/B/Alice.hcenc\" "
                             "nickname=\"Studio\"  />\n </dbpaths> "));
    EXPECT_EQ(modeOf(path), 0644u);
    EXPECT_EQ(modeOf(env.root() + QStringLiteral("/drive/OrvaneLocal/Alice")), 0755u);
}

TEST(DeviceDBPathsWriter, EscapesValuesAndNamesDedupDatabasesPlainly)
{
    TestEnvironment env;
    const QString folder = env.root() + QStringLiteral("/shared");
    ASSERT_TRUE(QDir().mkpath(folder));
    // Owner-only rights differ from the 0755 given to folders the writer creates, so a changed
    // mode would be noticed.
    ASSERT_TRUE(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    const QString path = folder + QStringLiteral("/dbpaths.xml");
    // The user name's _Dedup ending must not reach the database name, which is expected to be
    // Alice.hcenc.
    DeviceDBPathsWriter::Entry odd = DeviceDBPathsWriter::entryFor(
        QStringLiteral("ovd{x}dvo"), QStringLiteral("R"), QStringLiteral("Alice_Dedup"), QStringLiteral("/Tom & \"Jo\" <1>"));
    ASSERT_TRUE(DeviceDBPathsWriter::write(path, odd));
    const QString text = read(path);
    EXPECT_TRUE(text.contains(QStringLiteral("nickname=\"Tom &amp; &quot;Jo&quot; &lt;1&gt;\""))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("dbpath=\"/LDBNEW/R/Alice.hcenc\""))) << text.toStdString();
    // A folder that was there is used as it is.
    EXPECT_EQ(modeOf(folder), 0700u);

    // Read back (unescaped) and written again (escaped) when another device comes.
    ASSERT_TRUE(DeviceDBPathsWriter::write(path, entry(QStringLiteral("S"))));
    // Entries for S are left out, so only R remains, with its nickname unescaped exactly once.
    const QList<DeviceDBPathsWriter::Entry> kept = DeviceDBPathsWriter::keptEntries(read(path), QStringLiteral("S"));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept.at(0).nickname, QStringLiteral("Tom & \"Jo\" <1>"));
    EXPECT_EQ(kept.at(0).deviceId, QStringLiteral("x"));
}
