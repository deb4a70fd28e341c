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

ServiceSslConfiguration::PinnedRoot ServiceSslConfiguration::pinnedRoot(QString *problem)
{
    const QString path = pinnedRootPath();
    // Every request asks. Parsing the certificate costs more than a request
    // on a kept connection, so what was made of the file is kept while
    // nothing its trust rests on has changed; the stamp is taken before the
    // read, so that a change during it is seen next time.
    const QByteArray stamp = platform::FileTrust::anchorStamp(path);
    static QMutex keptLock;
    static PinnedRoot kept;
    if (!stamp.isEmpty()) {
        const QMutexLocker locker(&keptLock);
        if (kept.stamp == stamp)
            return kept;
    }
    QString why;
    const std::optional<QByteArray> content = platform::FileTrust::readAnchorFile(path, &why, kMaxCertificateFileSize);
    if (content) {
        PinnedRoot root{stamp, *content, certificatesIn(*content)};
        if (!root.certificates.isEmpty()) {
            const QMutexLocker locker(&keptLock);
            kept = root;
            return root;
        }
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
    pinnedRoot(&problem);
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
    return pinnedRoot().certificates;
}

QSslConfiguration ServiceSslConfiguration::forServiceRequests()
{
    return forServiceRequestsWithKey().configuration;
}

ServiceSslConfiguration::Service ServiceSslConfiguration::forServiceRequestsWithKey()
{
    const PinnedRoot pinned = pinnedRoot();
    const QByteArray identity = User::sharedUser()->decodeCertificateData();
    const QString passphrase = HCLocalizedString(QStringLiteral("ClientCertificatePassphrase"));

    // Opening the client identity and copying the system's roots cost more
    // than a request on a kept connection; most requests find them made
    // from the same files, and need not even hash them again.
    static QMutex lock;
    static Service last;
    static QByteArray lastPinned;
    static QByteArray lastIdentity;
    static QString lastPassphrase;
    {
        const QMutexLocker locker(&lock);
        if (!last.key.isEmpty() && lastPinned == pinned.file && lastIdentity == identity
            && lastPassphrase == passphrase)
            return last;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(pinned.file);
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(identity);
    hash.addData(QByteArrayView("\0", 1));
    hash.addData(passphrase.toUtf8());
    const QByteArray key = hash.result();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // Reading the system's roots takes long; they do not change while we run.
    static const QList<QSslCertificate> systemRoots = QSslConfiguration::systemCaCertificates();
    configuration.setCaCertificates(systemRoots + pinned.certificates);
    addClientIdentity(&configuration);
    const QMutexLocker locker(&lock);
    last = Service{configuration, key};
    lastPinned = pinned.file;
    lastIdentity = identity;
    lastPassphrase = passphrase;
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
