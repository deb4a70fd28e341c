#include "foundation/config/UserDefaults.h"

#include <QCoreApplication>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

// The defaults of a private configuration folder; each test runs in its own
// process, so the folder is the one the settings use.
class UserDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(mDir.path()));
        QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Orvane"));
        ASSERT_TRUE(QSettings().fileName().startsWith(mDir.path()));
    }

    // The settings file's inode: a rewrite replaces the file.
    ino_t fileIdentity() const
    {
        struct stat status = {};
        if (::stat(QFile::encodeName(QSettings().fileName()).constData(), &status) != 0)
            return 0;
        return status.st_ino;
    }

    QTemporaryDir mDir;
};

} // namespace

TEST_F(UserDefaultsTest, WritesANewOrChangedValueAndLeavesTheFileForOneItHolds)
{
    struct Case {
        const char *key;
        QVariant value;
        QVariant changed;
    };
    // The start's own defaults: the file keeps none of their types.
    const Case cases[] = {
        {"AppleLanguages", QStringList{QStringLiteral("en")}, QStringList{QStringLiteral("fr"), QStringLiteral("en")}},
        {"NSRequiresAquaSystemAppearance", false, true},
        {"NSInitialToolTipDelay", 50, 60},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        EXPECT_TRUE(UserDefaults::store(key, c.value));
        const ino_t written = fileIdentity();
        ASSERT_NE(written, ino_t(0));

        EXPECT_FALSE(UserDefaults::store(key, c.value));
        EXPECT_EQ(fileIdentity(), written);

        EXPECT_TRUE(UserDefaults::store(key, c.changed));
        EXPECT_NE(fileIdentity(), written);
        QVariant stored = QSettings().value(key);
        ASSERT_TRUE(stored.convert(c.changed.metaType()));
        EXPECT_EQ(stored, c.changed);
    }
    // A list that only starts with the stored one is another value.
    EXPECT_TRUE(UserDefaults::store(QStringLiteral("AppleLanguages"), QStringList{QStringLiteral("fr")}));
    EXPECT_EQ(QSettings().value(QStringLiteral("AppleLanguages")).toStringList(), QStringList{QStringLiteral("fr")});
}
