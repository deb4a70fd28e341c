/*
 * Checks the crypto helpers of HCUtility against known answers and by round trips: AES, random
 * bytes, Base64, MD5, checksum files and the per-user trust archive. The trust tests share
 * TrustFixture, which points the machine identifier at a file of its own and works out the
 * archive's path, entry name and password independently. With these a test can look into an
 * archive or replace it from outside. Changing the identifier or the password suffix between two
 * calls must take effect on the next call.
 */
#include "TestEnvironment.h"
#include "TestFiles.h"

#include "foundation/core/EncryptedZip.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/system/HCUtilityCrypto.h"
#include "foundation/system/HCUtilityMachine.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/TextFormat.h"
#include "foundation/core/urlEncode.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Expected for an empty file and for a folder alike.
const QString kMd5OfEmpty = QStringLiteral("d41d8cd98f00b204e9800998ecf8427e");

// One known answer. cipherHex covers the whole output including padding, in the lower case that
// toHex produces.
struct AesCase {
    const char *key;
    const char *iv; // nullptr: no IV text
    QByteArray plain;
    const char *cipherHex;
};

// The trust-info files of "ann" on a computer whose identifier the test sets.
struct TrustFixture {
    TestEnvironment env;
    // The initializer uses env, so env has to stay declared above it.
    QString machineFile = env.root() + QStringLiteral("/machine.plist");

    TrustFixture()
    {
        env.setKey(QStringLiteral("RootMachineInfoPath"), machineFile);
        setMachine(QStringLiteral("MACHINE-ONE"));
    }
    void setMachine(const QString &id) const
    {
        platform::PropertyList::write(machineFile, QVariantMap{{QStringLiteral("machineId"), id}});
    }
    // Takes the path pattern from the macInfoPath text and fills in the user's name and the
    // archive's name. It must lead to the file HCUtility uses, since writeArchive puts
    // replacements there.
    QString archivePath() const
    {
        return TextFormat::standardizedPath(TextFormat::fill(HCLocalizedString(QStringLiteral("macInfoPath")),
                                                             {QStringLiteral("ann"), QStringLiteral("ann_sec")}));
    }
    // Follows the current machine identifier, so the result changes after setMachine. A slash in
    // the encoded identifier becomes an underscore, because in a zip entry it would separate
    // folders.
    QString entryName() const
    {
        return urlEncode::encodePerRequirement(HCUtility::machineID()).replace(QLatin1Char('/'), QLatin1Char('_'))
               + QStringLiteral(".plist");
    }
    // The encoded user name followed by the configured suffix. A test that changes the suffix key
    // has to restore this same value before archives made with this password can be read.
    QByteArray password() const
    {
        return (urlEncode::encodePerRequirement(QStringLiteral("ann")) + QStringLiteral("Q7RW2")).toLatin1();
    }
};

// An archive that cannot be listed gives an empty list, which then fails the comparison with the
// expected entry.
QStringList entriesOf(const QString &archivePath)
{
    return EncryptedZip::entryNames(archivePath).value_or(QStringList());
}

// An archive written by someone else, with the right password.
void writeArchive(const QString &path, const QList<EncryptedZip::Entry> &entries, const QByteArray &password)
{
    // Bypasses HCUtility, so entries can be stored that it would not write itself.
    writeTestFile(path, EncryptedZip::archive(entries, password, QDateTime::currentDateTime()));
}

} // namespace

TEST(HCUtilityCrypto, AesKnownAnswersAndRoundTrips)
{
    // Output is padded to whole 16-byte blocks: the 11 bytes of the first case give 16, while the
    // 16 bytes of the second give 32, since a full block gets another block of padding.
    const AesCase cases[] = {
        {"7q$Rw3#Kp9!zTx6e", "Z,k!eRtov^*&~_9%", "orvane user", "b17e8141b52a54e90c7ef1f57ebbf787"},
        // a short key is zero-filled; no IV text is an all-zero IV
        {"short", nullptr, "0123456789abcdef", "ae03df3e66a0087d5904fada7caa11226b5421a1f8a2f0f825eae7e3e5a4e724"},
        // a 24-character IV text is cut to its first 16 bytes
        {"7q$Rw3#Kp9!zTx6e", "QUJDREVGR0hJSktMTU5PUFFS", "abc", "34cbb862224deaca4ee9644d947cdb09"},
    };
    for (const AesCase &c : cases) {
        // A null pointer becomes a null QString, which stands for no IV text.
        const QString iv = c.iv ? QString::fromLatin1(c.iv) : QString();
        const auto encrypted = HCUtility::AES128OperationDataKeyIv(HCUtility::AESEncrypt, c.plain,
                                                                   QString::fromLatin1(c.key), iv);
        ASSERT_TRUE(encrypted.has_value());
        EXPECT_EQ(encrypted->toHex(), QByteArray(c.cipherHex)) << c.key;
        // Compares the optional with the plain bytes, so a failed decryption fails here too.
        EXPECT_EQ(HCUtility::AES128OperationDataKeyIv(HCUtility::AESDecrypt, *encrypted, QString::fromLatin1(c.key), iv),
                  c.plain);
    }
    // decrypting with a wrong key gives nothing or other bytes, never the text
    const QByteArray cipher = QByteArray::fromHex("b17e8141b52a54e90c7ef1f57ebbf787");
    // The padding can look valid by chance under a wrong key, so the check cannot demand an empty
    // result and just rules out the original text.
    const auto wrong = HCUtility::AES128OperationDataKeyIv(HCUtility::AESDecrypt, cipher, QStringLiteral("other"),
                                                           QStringLiteral("Z,k!eRtov^*&~_9%"));
    EXPECT_NE(wrong.value_or(QByteArray()), QByteArray("orvane user"));
    // Fifteen bytes are not a whole number of 16-byte blocks, so there is no result.
    EXPECT_FALSE(HCUtility::AES128OperationDataKeyIv(HCUtility::AESDecrypt, QByteArray(15, 'x'), QStringLiteral("k"),
                                                     QString())
                     .has_value());
    // 7 is neither of the two operations and is refused, not taken as one of them.
    EXPECT_FALSE(HCUtility::AES128OperationDataKeyIv(7, cipher, QStringLiteral("k"), QString()).has_value());

    EXPECT_EQ(HCUtility::randomDataOfLength(24).size(), 24);
    // Two equal draws of 16 random bytes have a chance of 1 in 2^128, so this does not fail by
    // accident.
    EXPECT_NE(HCUtility::randomDataOfLength(16), HCUtility::randomDataOfLength(16));
    // The UTF-8 bytes are C3 A4 3F 3E. The first three give "w6Q/" and the last gives "Pg==",
    // which shows the standard alphabet with its slash, and the padding kept.
    EXPECT_EQ(HCUtility::getBase64EncodedStringFromString(QStringLiteral("ä?>")), QStringLiteral("w6Q/Pg=="));
}

TEST(HCUtilityCrypto, Md5Digests)
{
    TestEnvironment env;
    const QString file = env.root() + QStringLiteral("/abc");
    writeTestFile(file, "abc");
    writeTestFile(env.root() + QStringLiteral("/empty"), "");
    EXPECT_EQ(HCUtility::md5HashOfString(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // Hashing stops at the first zero character, so "def" does not count and the digest is that of
    // "abc".
    EXPECT_EQ(HCUtility::md5HashOfString(QStringLiteral("abc") + QChar(0) + QStringLiteral("def")),
              QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(HCUtility::md5HashOfFilePath(file), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(HCUtility::md5HashOfFilePath(env.root() + QStringLiteral("/empty")), kMd5OfEmpty);
    // A folder gives the digest of no bytes, while a missing path gives an empty string; callers
    // can tell the two apart.
    EXPECT_EQ(HCUtility::md5HashOfFilePath(env.root()), kMd5OfEmpty);
    EXPECT_EQ(HCUtility::md5HashOfFilePath(env.root() + QStringLiteral("/missing")), QStringLiteral(""));
}

TEST(HCUtilityCrypto, ChecksumFilesTellAChangedKeyFile)
{
    TestEnvironment env;
    OVSupportFileManager *files = OVSupportFileManager::ovFileManager();
    files->setOrvaneUserName(QStringLiteral("ann"));
    const QString keyBase = files->pathForApplicationFile(ApplicationFile::EncKeyPath);
    const QString root = files->pathForApplicationFile(ApplicationFile::RootUserFolder);
    // The key path is a prefix to which "ENCL" is added without a slash. Three files make up the
    // stored state: the key, its digest in a .chk beside it, and the digest of the user name in
    // the root folder.
    writeTestFile(keyBase + QStringLiteral("ENCL"), "key material");
    writeTestFile(keyBase + QStringLiteral("ENCL.chk"), HCUtility::md5HashOfFilePath(keyBase + QStringLiteral("ENCL")).toUtf8());
    writeTestFile(root + QStringLiteral("/ann.chk"), HCUtility::md5HashOfString(QStringLiteral("ann")).toUtf8());

    // Takes digests of the present state, which validateCheckSums then compares with the stored
    // ones. It has to run again after each change to the key file.
    HCUtility::createTempCheckSums(QStringLiteral("ann"));
    EXPECT_TRUE(HCUtility::validateCheckSums(QStringLiteral("ann")));
    EXPECT_FALSE(HCUtility::validateCheckSums(QStringLiteral("bob")));

    // ENCL.chk still holds the digest of "key material", so the newly taken digest no longer
    // matches.
    writeTestFile(keyBase + QStringLiteral("ENCL"), "other key");
    HCUtility::createTempCheckSums(QStringLiteral("ann"));
    EXPECT_FALSE(HCUtility::validateCheckSums(QStringLiteral("ann")));

    // only one of the two key checksum files
    QFile::remove(keyBase + QStringLiteral("ENCL.chk"));
    // With one side of the comparison gone the answer is false, not "nothing to compare".
    EXPECT_FALSE(HCUtility::validateCheckSums(QStringLiteral("ann")));
}

TEST(HCUtilityCrypto, TrustInfoRoundTripIsBoundToThisComputer)
{
    TrustFixture f;
    EXPECT_EQ(HCUtility::readTrustInfoForUser(QStringLiteral("ann")), 0); // no archive yet

    HCUtility::updateTrustInfoForUserWithValue(QStringLiteral("ann"), {{QStringLiteral("twofaType"), QStringLiteral("0")}});
    // The second update replaces the first: the value reads as 1 and the archive still has a
    // single entry.
    HCUtility::updateTrustInfoForUserWithValue(QStringLiteral("ann"), {{QStringLiteral("twofaType"), QStringLiteral("1")}});
    EXPECT_EQ(HCUtility::readTrustInfoForUser(QStringLiteral("ann")), 1);
    EXPECT_EQ(entriesOf(f.archivePath()), QStringList{f.entryName()});
    // Owner access alone. Qt reports it twice on Unix, as the owner's rights and as those of the
    // current user, so both pairs are expected.
    EXPECT_EQ(QFileInfo(f.archivePath()).permissions(),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser);
    EXPECT_EQ(HCUtility::readTrustInfoForUser(QStringLiteral("bob")), 0);
    EXPECT_EQ(HCUtility::readTrustInfoForUser(QString()), 0);

    // The archive is untouched, but the entry name worked out from the new identifier is not in
    // it.
    f.setMachine(QStringLiteral("MACHINE-TWO"));
    EXPECT_EQ(HCUtility::readTrustInfoForUser(QStringLiteral("ann")), 0);

    // nothing is left beside the archive
    const QStringList left = QDir(QFileInfo(f.archivePath()).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, QStringList{QStringLiteral("ann_sec")});
}

TEST(HCUtilityCrypto, TrustInfoRefusesWrongPasswordsAndUnsafeEntries)
{
    TrustFixture f;
    HCUtility::updateTrustInfoForUserWithValue(QStringLiteral("ann"), {{QStringLiteral("twofaType"), QStringLiteral("1")}});
    // Changes the password that reading uses, not the file. Putting the suffix back makes the same
    // archive readable again, so the failed read did no damage to it.
    f.env.setKey(QStringLiteral("TrustInfoArchivePasswordSuffix"), QStringLiteral("OTHER"));
    EXPECT_EQ(HCUtility::readTrustInfoForUser(QStringLiteral("ann")), 0);
    f.env.setKey(QStringLiteral("TrustInfoArchivePasswordSuffix"), QStringLiteral("Q7RW2"));
    EXPECT_EQ(HCUtility::readTrustInfoForUser(QStringLiteral("ann")), 1);

    // The stored form: indented JSON text passed through the same encoding as the names.
    const QByteArray trusted =
        urlEncode::encodePerRequirement(QStringLiteral("{\n    \"twofaType\": \"1\"\n}\n")).toUtf8();
    // The password is right and the expected entry comes first, so the "../x" entry alone has to
    // make the whole archive count as 0.
    writeArchive(f.archivePath(), {{f.entryName(), trusted}, {QStringLiteral("../x"), "payload"}}, f.password());
    EXPECT_EQ(HCUtility::readTrustInfoForUser(QStringLiteral("ann")), 0);
    EXPECT_FALSE(QFile::exists(QFileInfo(f.archivePath()).absolutePath() + QStringLiteral("/../x")));

    // the older form of the entry, still read
    const QString older = f.entryName().replace(QStringLiteral(".plist"), QStringLiteral(".txt"));
    // The older form differs in two ways: the name ends in .txt, and the content is the bare
    // encoded value instead of JSON.
    writeArchive(f.archivePath(), {{older, urlEncode::encodePerRequirement(QStringLiteral("1")).toUtf8()}}, f.password());
    EXPECT_EQ(HCUtility::readTrustInfoForUser(QStringLiteral("ann")), 1);

    // an entry that is not the stored form reads as not trusted
    writeArchive(f.archivePath(), {{f.entryName(), "not encoded json"}}, f.password());
    EXPECT_EQ(HCUtility::readTrustInfoForUser(QStringLiteral("ann")), 0);
    writeTestFile(f.archivePath(), "not a zip");
    EXPECT_EQ(HCUtility::readTrustInfoForUser(QStringLiteral("ann")), 0);
}
