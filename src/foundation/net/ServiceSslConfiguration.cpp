#include "foundation/net/ServiceSslConfiguration.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "foundation/config/User.h"

#include <QFile>

namespace {

// A certificate file is small; anything larger is not one.
constexpr qint64 kMaxCertificateFileSize = 1024 * 1024;

QList<QSslCertificate> certificatesFromData(const QByteArray &data)
{
    if (data.contains("-----BEGIN"))
        return QSslCertificate::fromData(data, QSsl::Pem);
    const QByteArray trimmed = data.trimmed();
    const auto decoded = QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
    if (decoded && !decoded.decoded.isEmpty()) {
        const QList<QSslCertificate> fromBase64 = QSslCertificate::fromData(decoded.decoded, QSsl::Der);
        if (!fromBase64.isEmpty())
            return fromBase64;
    }
    return QSslCertificate::fromData(data, QSsl::Der);
}

} // namespace

QList<QSslCertificate> ServiceSslConfiguration::pinnedRootCertificates()
{
    const QString path =
        TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("PinnedRootCertificatePath")));
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxCertificateFileSize)
        return {};
    QList<QSslCertificate> certificates = certificatesFromData(file.readAll());
    certificates.removeIf([](const QSslCertificate &c) { return c.isNull(); });
    return certificates;
}

QSslConfiguration ServiceSslConfiguration::forServiceRequests()
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Reading the system's roots takes long; they do not change while we run.
    static const QList<QSslCertificate> systemRoots = QSslConfiguration::systemCaCertificates();
    QList<QSslCertificate> anchors = systemRoots;
    anchors += pinnedRootCertificates();
    configuration.setCaCertificates(anchors);
    addClientIdentity(&configuration);
    return configuration;
}

QSslConfiguration ServiceSslConfiguration::forPinnedCheck(const QList<QSslCertificate> &anchors)
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Setting the list also stops Qt from loading the system roots on
    // demand, so without a pinned root nothing is trusted.
    configuration.setCaCertificates(anchors);
    addClientIdentity(&configuration);
    return configuration;
}

void ServiceSslConfiguration::addClientIdentity(QSslConfiguration *configuration)
{
    const User *user = User::sharedUser();
    // Without an installed identity there is nothing to offer, and nothing
    // worth a trace line on every request.
    if (user->decodeCertificateData().isEmpty())
        return;
    user->getIdentityForCertificate(configuration);
}
