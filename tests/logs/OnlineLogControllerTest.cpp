// The session record's text file: made by the first line of an operation,
// appended to after, and never written where there is no place for it.

#include "session/OnlineLogController.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// An unreadable file gives "<missing>", so it can't be mistaken for an empty one and a failed
// comparison shows the cause.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class OnlineLogControllerTest : public ::testing::Test {
protected:
    // The controller is one shared object that outlives the fixture. Both paths are cleared before
    // a test, and again after it through TearDown, so no path into a removed test folder is
    // carried on.
    void SetUp() override
    {
        record->SetSessionPath(QString());
        record->SetOperationSessionFile(QString());
    }
    void TearDown() override { SetUp(); }

    TestEnvironment env;
    OnlineLogController *record = OnlineLogController::SharedOnlineLogController();
};

} // namespace

TEST_F(OnlineLogControllerTest, TheFirstLineMakesTheDaysFileAndLaterLinesFollowIt)
{
    const QString folder = env.root() + "/Root/SessionUpload/Int";
    record->SetSessionPath(folder);
    // No session file is set yet, so this first line has to choose the name and create the folders
    // as well as the file.
    record->AppendOperationMessage("Deleted [12-14-2026 10:00:00] File: /a b.txt");
    const QString file = record->OperationSessionFile();
    EXPECT_EQ(QFileInfo(file).absolutePath(), folder);
    // The name is a dashed date, an underscore and 14 digits, as in 12-14-2026_12142026100000.txt.
    EXPECT_TRUE(QRegularExpression(R"(^\d\d-\d\d-\d{4}_\d{14}\.txt$)").match(QFileInfo(file).fileName()).hasMatch())
        << file.toStdString();
    record->AppendOperationMessage("Deleted successfully");
    EXPECT_EQ(record->OperationSessionFile(), file);
    // A line is ended by CR LF, the last one included, so the next append needs no separator.
    EXPECT_EQ(readAll(file), "Deleted [12-14-2026 10:00:00] File: /a b.txt\r\nDeleted successfully\r\n");
    // Both Int and SessionUpload above it were made by the append, so the mode is checked on the
    // two of them. The mask 07777 drops the file type and keeps the permission, set-id and sticky
    // bits.
    for (const QString &made : {folder, QFileInfo(folder).absolutePath()}) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(made).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0755u) << made.toStdString();
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 1);
}

TEST_F(OnlineLogControllerTest, AFolderThatWasThereKeepsItsMode)
{
    const QString uploads = env.root() + "/Root/SessionUpload";
    ASSERT_TRUE(QDir().mkpath(uploads));
    // The mode is set by chmod because the one mkpath gives depends on the umask. 0750 differs
    // from the 0755 of a newly made folder, so a change to the existing folder would show.
    ASSERT_EQ(::chmod(QFile::encodeName(uploads).constData(), 0750), 0);
    record->SetSessionPath(uploads + "/Int");
    record->AppendOperationMessage("Deleted successfully");
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(uploads).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0750u);
    ASSERT_EQ(::stat(QFile::encodeName(uploads + "/Int").constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0755u);
    EXPECT_EQ(readAll(record->OperationSessionFile()), "Deleted successfully\r\n");
}

TEST_F(OnlineLogControllerTest, LinesWithoutAPlaceAreLost)
{
    // With neither a folder nor a session file set, the line is dropped and no file name is
    // chosen.
    record->AppendOperationMessage("no folder");
    EXPECT_TRUE(record->OperationSessionFile().isEmpty());

    // A session file moved away (by an upload) is not made again.
    const QString gone = env.root() + "/moved.txt";
    record->SetSessionPath(env.root() + "/Int");
    record->SetOperationSessionFile(gone);
    // Here a folder is set, but the named session file doesn't exist. The line must create neither
    // that file nor the Int folder.
    record->AppendOperationMessage("late line");
    EXPECT_FALSE(QFileInfo::exists(gone));
    EXPECT_FALSE(QFileInfo::exists(env.root() + "/Int"));
}
