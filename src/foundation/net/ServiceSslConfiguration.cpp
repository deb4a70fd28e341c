#include "foundation/net/ServiceSslConfiguration.h"

#include "foundation/config/HCLocalizedString.h"
#include "foundation/core/TextFormat.h"
#include "foundation/config/User.h"
#include "foundation/log/HCBackupProgressLogger.h"
#include "platform/FileTrust.h"

#include <QCryptographicHash>
#include <QMutex>
#include <QSet>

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

QString ServiceSslConfiguration::pinnedRootPath()
{
    return TextFormat::standardizedPath(HCLocalizedString(QStringLiteral("PinnedRootCertificatePath")));
}

QByteArray ServiceSslConfiguration::pinnedRootFile(QString *problem)
{
    const QString path = pinnedRootPath();
    QString why;
    const std::optional<QByteArray> content = platform::FileTrust::readAnchorFile(path, &why, kMaxCertificateFileSize);
    if (content) {
        if (!certificatesIn(*content).isEmpty())
            return *content;
        why = QStringLiteral("it holds no certificate");
    }
    // Each request reads it: the trace says it once for each reason.
    static QMutex lock;
    static QSet<QString> traced;
    const QString line = QStringLiteral("The service's root certificate %1 is not used: %2").arg(path, why);
    bool first = false;
    {
        const QMutexLocker locker(&lock);
        first = !traced.contains(line);
        traced.insert(line);
    }
    if (first)
        HCBackupProgressLogger::progressLogger()->logAppInterfaceTraceFlush(line, true);
    if (problem)
        *problem = why;
    return {};
}

QString ServiceSslConfiguration::pinnedRootProblem()
{
    QString problem;
    pinnedRootFile(&problem);
    return problem;
}

QList<QSslCertificate> ServiceSslConfiguration::certificatesIn(const QByteArray &file)
{
    if (file.isEmpty())
        return {};
    QList<QSslCertificate> certificates = certificatesFromData(file);
    certificates.removeIf([](const QSslCertificate &c) { return c.isNull(); });
    return certificates;
}

QList<QSslCertificate> ServiceSslConfiguration::pinnedRootCertificates()
{
    return certificatesIn(pinnedRootFile());
}

QSslConfiguration ServiceSslConfiguration::forServiceRequests()
{
    return forServiceRequestsWithKey().configuration;
}

ServiceSslConfiguration::Service ServiceSslConfiguration::forServiceRequestsWithKey()
{
    const QByteArray pinned = pinnedRootFile();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(pinned);
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(User::sharedUser()->decodeCertificateData());
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(HCLocalizedString(QStringLiteral("ClientCertificatePassphrase")).toUtf8());
    const QByteArray key = hash.result();

    // Opening the client identity and copying the system's roots cost more
    // than a request on a kept connection; most requests find them made.
    static QMutex lock;
    static Service last;
    {
        const QMutexLocker locker(&lock);
        if (last.key == key)
            return last;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Reading the system's roots takes long; they do not change while we run.
    static const QList<QSslCertificate> systemRoots = QSslConfiguration::systemCaCertificates();
    configuration.setCaCertificates(systemRoots + certificatesIn(pinned));
    addClientIdentity(&configuration);
    const QMutexLocker locker(&lock);
    last = Service{configuration, key};
    return last;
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
