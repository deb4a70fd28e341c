#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

// The TLS settings of every request to the service. Certificate errors are
// never ignored: the chain is verified and the host name checked. The
// service's own root (the file named by "PinnedRootCertificatePath": PEM,
// DER, or one line of Base64 DER) is trusted besides the system's roots for
// ordinary requests, and as the only anchor for the proxy trust check. It
// is believed only where no other user can have put or changed it (see
// FileTrust::readAnchorFile): any member of the shared group could
// otherwise make every user of the computer trust an authority of his own.
class ServiceSslConfiguration {
public:
    ServiceSslConfiguration() = delete;

    // Empty when the file is missing, cannot be believed or holds no
    // certificate.
    static QList<QSslCertificate> pinnedRootCertificates();
    static QString pinnedRootPath();
    // Why the pinned root is not used (traced once for each reason); empty
    // when it is.
    static QString pinnedRootProblem();

    // Ordinary requests: system roots plus the pinned root, the client
    // identity when there is one.
    static QSslConfiguration forServiceRequests();

    // The same with a key that tells it apart from another such
    // configuration (the pinned root file and the client identity it was
    // made from). Made again only when one of them changes.
    struct Service {
        QSslConfiguration configuration;
        QByteArray key;
    };
    static Service forServiceRequestsWithKey();
    // The trust check: the pinned root is the only anchor. A chain that
    // merely carries a copy of it without being signed by it fails.
    static QSslConfiguration forPinnedCheck(const QList<QSslCertificate> &anchors = pinnedRootCertificates());

private:
    // The pinned root file as read and believed, and its certificates; empty
    // when it is not used. Kept for the next request while its stamp
    // (FileTrust::anchorStamp) stays the same.
    struct PinnedRoot {
        QByteArray stamp;
        QByteArray file;
        QList<QSslCertificate> certificates;
    };
    static PinnedRoot pinnedRoot(QString *problem = nullptr);
    static QList<QSslCertificate> certificatesIn(const QByteArray &file);
    // The account's client certificate, when one is installed; offered to a
    // server that asks for it.
    static void addClientIdentity(QSslConfiguration *configuration);
};
