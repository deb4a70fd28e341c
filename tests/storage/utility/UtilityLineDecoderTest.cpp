/*
 * Tests two helpers: a decoder that turns raw output bytes into text a whole line at a time, and a
 * writer that puts command arguments into a private file so that secrets stay off the command
 * line. The decoder test feeds one object several pieces, as what it holds back carries over to
 * the next call. The argument file tests check which arguments count as secret, how they are
 * masked, and how long the file lives.
 */
#include "storage/utility/UtilityArgumentFile.h"
#include "storage/utility/UtilityLineDecoder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

TEST(UtilityLineDecoder, HoldsBackOnlyTheUnfinishedLine)
{
    UtilityLineDecoder decoder;
    const QByteArray name = QStringLiteral("caf\u00e9 \u00fc").toUtf8(); // multi-byte characters
    // The first é is the bytes C3 A9, so the split falls at 4: the first piece ends in a lone C3,
    // which is no character by itself.
    const qsizetype split = name.indexOf('\xc3') + 1;                  // inside the first one
    EXPECT_EQ(decoder.decode(QByteArray("one\ntw")), "one\n");
    EXPECT_EQ(decoder.decode(QByteArray("o ") + name.left(split)), "");
    EXPECT_EQ(decoder.decode(name.mid(split) + "\n\nlast"), QStringLiteral("two caf\u00e9 \u00fc\n\n"));
    EXPECT_TRUE(decoder.hasPending());
    EXPECT_EQ(decoder.flush(), "last");
    EXPECT_FALSE(decoder.hasPending());
    EXPECT_EQ(decoder.flush(), "");
}

TEST(UtilityLineDecoder, FallsBackToMacRomanPerLine)
{
    UtilityLineDecoder decoder;
    // "\x8e" is é in Mac OS Roman and not valid UTF-8; the next line is UTF-8.
    const QString text = decoder.decode(QByteArray("caf\x8e\xa5 \xf0!\n") + QStringLiteral("\u00e9\n").toUtf8());
    EXPECT_EQ(text, QStringLiteral("caf\u00e9\u2022 \uf8ff!\n\u00e9\n"));
    EXPECT_EQ(UtilityLineDecoder::fromMacOSRoman(QByteArray("\x80\xff")), QStringLiteral("\u00c4\u02c7"));
}

TEST(UtilityArgumentFile, FindsAndMasksSecrets)
{
    // The two proxies look close to a secret but hold none: one is empty, the other has neither
    // user nor password around its colon.
    const QStringList plain{"--encode", "--xml-output", "--proxy=", "--proxy=:@host:8080", "--port=1"};
    EXPECT_FALSE(UtilityArgumentFile::carriesSecrets(plain));
    for (const char *secret : {"--password-file=abc", "--pvt-key=k", "--proxy=bob:pw@host:8080"})
        EXPECT_TRUE(UtilityArgumentFile::carriesSecrets(plain + QStringList{secret})) << secret;
    EXPECT_EQ(UtilityArgumentFile::redacted({"--password-file=abc", "--pvt-key=k", "--proxy=bob:pw@host:8080", "x"}),
              (QStringList{"--password-file=****", "--pvt-key=****", "--proxy=****@host:8080", "x"}));
}

TEST(UtilityArgumentFile, WritesAPrivateFileAndRefusesLineBreaks)
{
    QTemporaryDir dir;
    qputenv("TMPDIR", QFile::encodeName(dir.path()));
    QString path;
    {
        UtilityArgumentFile file;
        QString error;
        path = file.writeOwned({"--password-file=p", "a b"}, &error);
        ASSERT_FALSE(path.isEmpty()) << error.toStdString();
        EXPECT_TRUE(path.startsWith(dir.path()));
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        EXPECT_EQ(written.readAll(), "--password-file=p\na b");
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);

        // The file holds one argument per line, so a break inside "a\nb" would read back as two
        // arguments.
        for (const QString &bad : {QStringLiteral("a\nb"), QStringLiteral("a\rb"), QStringLiteral("a") + QChar(0)}) {
            EXPECT_TRUE(file.writeOwned({"ok", bad}, &error).isNull());
            EXPECT_TRUE(error.contains("Argument 2"));
        }
    }
    EXPECT_FALSE(QFile::exists(path));
    qunsetenv("TMPDIR");
}

} // namespace
