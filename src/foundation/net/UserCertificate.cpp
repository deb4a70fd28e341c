/*
 * Supplies the client certificate that TLS connections offer. SaveCertificateIdentityData() has to
 * run first: it loads the certificate file's text into a shared guarded variable, and the other
 * certificate methods work from that text without touching the file. The text is decoded to
 * PKCS#12 bytes afresh at each call, and getIdentityForCertificate() unpacks these into a private
 * key and certificate chain.
 */
#include "foundation/config/User.h"

#include "foundation/log/HCBackupProgressLogger.h"
#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "foundation/core/urlEncode.h"

#include <QBuffer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>

namespace {

// The certificate text of the installation, read once at start-up.
GuardedText certificateText;

void trace(const QString &text)
{
    HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(text, true);
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

void User::SaveCertificateIdentityData()
{
    const QString path =
        TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("ClientCertificatePath")));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A file that cannot be opened clears the text, so an identity loaded earlier is not
        // offered any longer.
        certificateText.set(QString());
        return;
    }
    certificateText.set(QString::fromUtf8(file.readAll()).trimmed());
}

QByteArray User::decodeCertificateData() const
{
    const QString hex = urlEncode::decodePerRequirement(certificateText.get());
    QByteArray bytes;
    bytes.reserve(hex.size() / 2);
    // Two digits make a byte: "3", "0" give 3 * 16 + 0 = 48. A pair with a non-hex character
    // becomes a zero byte, which keeps the later bytes in place, and an odd last digit is dropped.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2) {
        const int high = hexDigit(hex[i]);
        const int low = hexDigit(hex[i + 1]);
        bytes.append(char(high < 0 || low < 0 ? 0 : high * 16 + low));
    }
    return bytes;
}

bool User::getIdentityForCertificate(QSslConfiguration *configuration) const
{
    if (!configuration)
        return false;
    QByteArray pkcs12 = decodeCertificateData();
    // The buffer reads straight from pkcs12, which must therefore outlive it.
    QBuffer buffer(&pkcs12);
    buffer.open(QIODevice::ReadOnly);
    QSslKey key;
    QSslCertificate certificate;
    QList<QSslCertificate> chain;
    const QByteArray passphrase = HCLocalizedString(QStringLiteral("ClientCertificatePassphrase")).toUtf8();
    if (pkcs12.isEmpty() || !QSslCertificate::importPkcs12(&buffer, &key, &certificate, &chain, passphrase)
        || key.isNull() || certificate.isNull()) {
        trace(QStringLiteral("Failed to unlocked in identity for certificate"));
        return false;
    }
    // The configuration is changed only from here on, so a failure leaves it as it was. The user's
    // own certificate must come first, followed by its issuers.
    configuration->setLocalCertificateChain(QList<QSslCertificate>{certificate} + chain);
    configuration->setPrivateKey(key);
    return true;
}

bool User::clearTempKeychainData(const QByteArray &keychainRef, const QString &keychainPath)
{
    // The result tells whether there was anything to clear; a non-empty reference alone is enough
    // for true.
    bool cleared = !keychainRef.isEmpty();
    if (!keychainPath.isEmpty() && QFile::exists(keychainPath)) {
        QFile::remove(keychainPath);
        cleared = true;
    }
    return cleared;
}
