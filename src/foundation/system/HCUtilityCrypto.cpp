/*
 * Provides AES-128-CBC, random bytes, Base64 and MD5 helpers, and keeps two kinds of stored state:
 * checksum files and one trust-info archive per user. createCheckSums and createTempCheckSums
 * write the same two digests under different suffixes, and validateCheckSums compares what the two
 * left behind, so it needs both to have run. Updating and reading trust info both take path, entry
 * names and password from trustInfoFiles, which is how they meet at the same archive. Bad input
 * mostly ends in an empty optional, false, 0 or a write that does not happen, whereas a failing
 * random generator ends the program.
 */
#include "foundation/system/HCUtilityCrypto.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/config/OVSupportFileManager.h"
#include "foundation/core/EncryptedZip.h"
#include "foundation/core/TextFormat.h"
#include "foundation/core/urlEncode.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/system/HCUtilityFiles.h"
#include "foundation/system/HCUtilityMachine.h"
#include "platform/AtomicFile.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

// Serves as block, key and IV length at once, which holds for AES-128 only; a longer key would
// need its own constant.
constexpr int kAesBlock = 16;
// The stored value is a few dozen bytes; anything far larger is not ours.
constexpr qint64 kMaxTrustEntrySize = 1024 * 1024;

// Makes a field of exactly 16 bytes, the amount the cipher reads from the raw pointer whatever the
// text's length. "abc" becomes 3 bytes and 13 zeros. The cut counts bytes, not characters, so it
// may fall inside a multi-byte character.
QByteArray aesField(const QString &text)
{
    QByteArray field = text.toUtf8().left(kAesBlock);
    field.append(QByteArray(kAesBlock - field.size(), '\0'));
    return field;
}

QString md5Hex(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
}

QString applicationFile(int number)
{
    return OVSupportFileManager::ovFileManager()->pathForApplicationFile(number);
}

QString readUtf8(const QString &path, bool *exists)
{
    QFile file(path);
    *exists = file.open(QIODevice::ReadOnly);
    return *exists ? QString::fromUtf8(file.readAll()) : QString();
}

// Two missing files do not count as equal: readUtf8 gives the same null text for both, so the
// existence flags have to be tested beside the texts.
bool sameChecksumFiles(const QString &reference, const QString &current)
{
    bool referenceExists = false;
    bool currentExists = false;
    const QString a = readUtf8(reference, &referenceExists);
    const QString b = readUtf8(current, &currentExists);
    return referenceExists && currentExists && a == b;
}

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

// The trust-info files of one user on this computer.
struct TrustInfoFiles {
    QString archivePath;
    // Entry holding the encoded JSON that updateTrustInfoForUserWithValue writes.
    QString entryName;
    // Entry in the older form, whose decoded text is just "1" or something else; it is read but
    // not written here.
    QString olderEntryName;
    QByteArray password;
};

// Derives everything from the user name and this machine's ID. Writer and reader both depend on
// the result being the same each time, so a change to the path, entry names or password leaves
// existing archives unreadable.
std::optional<TrustInfoFiles> trustInfoFiles(const QString &userName)
{
    // The archive's password is made from the name: never from an altered one.
    if (!TextFormat::isPlainPathComponent(userName) || !urlEncode::canCarry(userName))
        return std::nullopt;
    const QString machine = HCUtility::machineID();
    if (machine.isEmpty())
        return std::nullopt;
    // The path format must take exactly two values, the name and the name with "_sec", for example
    // "alice" and "alice_sec". A localized text with another count is refused before it is filled.
    const QString format = HCLocalizedString(QStringLiteral("macInfoPath"));
    if (TextFormat::placeholderCount(format) != 2)
        return std::nullopt;
    // Base64 may hold "/", which would make the entry a nested path.
    const QString encodedMachine = urlEncode::encodePerRequirement(machine).replace(QLatin1Char('/'), QLatin1Char('_'));
    TrustInfoFiles files;
    files.archivePath =
        TextFormat::standardizedPath(TextFormat::fill(format, {userName, userName + QStringLiteral("_sec")}));
    files.entryName = encodedMachine + QStringLiteral(".plist");
    files.olderEntryName = encodedMachine + QStringLiteral(".txt");
    files.password = (urlEncode::encodePerRequirement(userName)
                      + HCLocalizedString(QStringLiteral("TrustInfoArchivePasswordSuffix")))
                         .toLatin1();
    return files;
}

// Refuses names that could lead out of a folder. The ".." test matches anywhere, so a harmless
// "a..b" is refused too.
bool isSafeEntryName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && !name.contains(QLatin1String(".."));
}

// Accepts the type as a JSON number or as numeric text: 2 and " 2 " both give 2. Broken JSON, a
// missing key, a fraction such as 2.5 and non-numeric text all give 0, so callers cannot tell
// these from a stored 0.
int twofaTypeOf(const QByteArray &entry)
{
    const QString json = urlEncode::decodePerRequirement(QString::fromUtf8(entry));
    const QJsonValue value = QJsonDocument::fromJson(json.toUtf8()).object().value(QStringLiteral("twofaType"));
    if (value.isDouble())
        return value.toInt();
    if (value.isString()) {
        bool ok = false;
        const int number = value.toString().trimmed().toInt(&ok);
        return ok ? number : 0;
    }
    return 0;
}

} // namespace

std::optional<QByteArray> HCUtility::AES128OperationDataKeyIv(int operation, const QByteArray &data,
                                                              const QString &key, const QString &iv)
{
    if (operation != AESEncrypt && operation != AESDecrypt)
        return std::nullopt;
    const QByteArray keyField = aesField(key);
    const QByteArray ivField = iv.isNull() ? QByteArray(kAesBlock, '\0') : aesField(iv);
    // The deleter frees the context on each return path below, the failing ones included.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            &EVP_CIPHER_CTX_free);
    if (!context
        || EVP_CipherInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
                             reinterpret_cast<const unsigned char *>(keyField.constData()),
                             reinterpret_cast<const unsigned char *>(ivField.constData()),
                             operation == AESEncrypt ? 1 : 0)
               != 1)
        return std::nullopt;
    // Padding adds 1 to 16 bytes when encrypting, so one extra block is always enough: 20 bytes
    // grow to 32, and 16 bytes also grow to 32.
    QByteArray output(data.size() + kAesBlock, Qt::Uninitialized);
    int produced = 0;
    int finalPart = 0;
    auto *out = reinterpret_cast<unsigned char *>(output.data());
    // The final call writes the last block behind what the update produced, hence the offset. When
    // decrypting it also checks and strips the padding, and fails if that is malformed.
    if (EVP_CipherUpdate(context.get(), out, &produced, reinterpret_cast<const unsigned char *>(data.constData()),
                         int(data.size()))
            != 1
        || EVP_CipherFinal_ex(context.get(), out + produced, &finalPart) != 1) {
        // OpenSSL keeps errors in a queue per thread; left there, this one would be reported by a
        // later ERR_get_error, such as the one in randomDataOfLength.
        ERR_clear_error();
        return std::nullopt;
    }
    // Cuts the unused tail, whose bytes were never initialized.
    output.resize(produced + finalPart);
    return output;
}

// A zero or negative length gives an empty array. If the generator fails the program is stopped,
// so that a caller can never go on with the uninitialized buffer.
QByteArray HCUtility::randomDataOfLength(int length)
{
    QByteArray bytes(std::max(length, 0), Qt::Uninitialized);
    if (length > 0 && RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), length) != 1)
        qFatal("Unable to generate random bytes: %d", int(ERR_get_error()));
    return bytes;
}

QString HCUtility::getBase64EncodedStringFromString(const QString &text)
{
    return QString::fromLatin1(text.toUtf8().toBase64());
}

QString HCUtility::md5HashOfFilePath(const QString &path)
{
    if (!isFileExists(path))
        return QStringLiteral("");
    QFile file(path);
    if (QFileInfo(path).isDir() || !file.open(QIODevice::ReadOnly))
        return md5Hex(QByteArray());
    // Hashes from the open file instead of loading it into one array first, so large files need
    // little memory.
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return md5Hex(QByteArray());
    return QString::fromLatin1(hash.result().toHex());
}

// Hashes the UTF-8 bytes up to the first zero byte, as for a C string: "ab", a zero and "cd" give
// the digest of "ab".
QString HCUtility::md5HashOfString(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return md5Hex(bytes);
}

namespace {

// The digest of the encoded-key file beside it, and of the user name in
// the account's folder; the suffixes tell the two pairs apart. The name's
// digest is no secret: every member signed in to the account checks it.
void writeCheckSums(const QString &userName, const QString &keySuffix, const QString &userSuffix)
{
    // The two halves are independent: without a key path the user-name digest is still written,
    // and a name that is no plain path component skips only the second half.
    const QString keyBase = applicationFile(ApplicationFile::EncKeyPath);
    if (!keyBase.isEmpty()) {
        // With an empty suffix this is "ENCL.chk", with "TEMP" it is "ENCLTEMP.chk".
        // validateCheckSums spells these names out again, so both places must change together.
        platform::AtomicFile::write(keyBase + QStringLiteral("ENCL") + keySuffix + QStringLiteral(".chk"),
                                    HCUtility::md5HashOfFilePath(keyBase + QStringLiteral("ENCL")).toUtf8(),
                                    platform::FileAccess::Secret);
    }
    const QString root = applicationFile(ApplicationFile::RootUserFolder);
    if (!root.isEmpty() && TextFormat::isPlainPathComponent(userName)) {
        platform::AtomicFile::write(root + QLatin1Char('/') + userName + userSuffix + QStringLiteral(".chk"),
                                    HCUtility::md5HashOfString(userName).toUtf8(), platform::FileAccess::Shared);
    }
}

} // namespace

void HCUtility::createCheckSums(const QString &userName)
{
    writeCheckSums(userName, QString(), QString());
}

void HCUtility::createTempCheckSums(const QString &userName)
{
    writeCheckSums(userName, QStringLiteral("TEMP"), QStringLiteral("temp"));
}

// Compares stored files with each other and computes no digest itself. Both pairs must exist and
// match; an absent file in either pair gives false.
bool HCUtility::validateCheckSums(const QString &userName)
{
    const QString keyBase = applicationFile(ApplicationFile::EncKeyPath);
    const QString root = applicationFile(ApplicationFile::RootUserFolder);
    if (keyBase.isEmpty() || root.isEmpty() || !TextFormat::isPlainPathComponent(userName))
        return false;
    if (!sameChecksumFiles(keyBase + QStringLiteral("ENCL.chk"), keyBase + QStringLiteral("ENCLTEMP.chk")))
        return false;
    const QString userBase = root + QLatin1Char('/') + userName;
    return sameChecksumFiles(userBase + QStringLiteral(".chk"), userBase + QStringLiteral("temp.chk"));
}

void HCUtility::updateTrustInfoForUserWithValue(const QString &userName, const QVariantMap &value)
{
    const auto files = trustInfoFiles(userName);
    if (!files)
        return;
    const QByteArray json = QJsonDocument(QJsonObject::fromVariantMap(value)).toJson(QJsonDocument::Indented);
    const QString encoded = urlEncode::encodePerRequirement(QString::fromUtf8(json));
    // A null result is the encoder's refusal, and returning here leaves an archive from an earlier
    // call as it was.
    if (encoded.isNull()) {
        trace(QStringLiteral("Trust info: a value holds a character the encoding cannot carry; not written"));
        return;
    }
    const QByteArray content = encoded.toUtf8();
    const QByteArray archive =
        EncryptedZip::singleEntryArchive(files->entryName, content, files->password, QDateTime::currentDateTime());
    if (archive.isEmpty()) {
        trace(QStringLiteral("Trust info: the archive could not be made"));
        return;
    }
    // Replaces the archive as a whole; nothing from the previous one is merged in.
    platform::AtomicFile::write(files->archivePath, archive, platform::FileAccess::Secret);
}

int HCUtility::readTrustInfoForUser(const QString &userName)
{
    const auto files = trustInfoFiles(userName);
    if (!files || !QFileInfo::exists(files->archivePath))
        return 0;
    const auto names = EncryptedZip::entryNames(files->archivePath);
    if (!names)
        return 0;
    // Checks every name before any entry is read, so a single bad name rejects the archive even if
    // the wanted entries are fine.
    for (const QString &name : *names) {
        if (!isSafeEntryName(name)) {
            trace(QStringLiteral("Trust info: refused an archive entry with an unsafe name"));
            return 0;
        }
    }
    // The older entry is read first and the current one overrides it. With "1" in the older and
    // twofaType 2 in the current entry the result is 2; if the current entry has no usable type,
    // the result is 0 despite the older "1". A listed entry that cannot be read ends the call with
    // 0.
    int result = 0;
    if (names->contains(files->olderEntryName)) {
        const auto older = EncryptedZip::readEntry(files->archivePath, files->olderEntryName, files->password, kMaxTrustEntrySize);
        if (!older)
            return 0;
        result = urlEncode::decodePerRequirement(QString::fromUtf8(*older)) == QLatin1String("1") ? 1 : 0;
    }
    if (names->contains(files->entryName)) {
        const auto current = EncryptedZip::readEntry(files->archivePath, files->entryName, files->password, kMaxTrustEntrySize);
        if (!current)
            return 0;
        result = twofaTypeOf(*current);
    }
    return result;
}
