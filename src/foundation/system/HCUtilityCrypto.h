#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

#include <optional>

// Program-wide cryptography, checksums and the trust-info archive
// (HCUtilityCrypto.cpp).
namespace HCUtility {

enum AESOperation { AESEncrypt = 0, AESDecrypt = 1 };
// AES-128-CBC with PKCS#7. Key and IV are the texts' UTF-8 bytes in
// 16-byte fields, zero-filled or cut; a null IV is 16 zero bytes.
// Nothing on any cipher error.
std::optional<QByteArray> AES128OperationDataKeyIv(int operation, const QByteArray &data,
                                                   const QString &key, const QString &iv);
QByteArray randomDataOfLength(int length);
QString getBase64EncodedStringFromString(const QString &text);
// "" when nothing exists at the path; a folder or unreadable file gives
// the digest of empty input.
QString md5HashOfFilePath(const QString &path);
QString md5HashOfString(const QString &text);
// The checksums a later sign-in trusts the stored key files by (0600).
void createCheckSums(const QString &userName);
void createTempCheckSums(const QString &userName);
bool validateCheckSums(const QString &userName);
// The archive is written whole with mode 0600; only the entries named
// after this computer are read, in memory.
void updateTrustInfoForUserWithValue(const QString &userName, const QVariantMap &value);
int readTrustInfoForUser(const QString &userName);

} // namespace HCUtility
