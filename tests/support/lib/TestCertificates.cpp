/*
 * Generates a small certificate family in memory with OpenSSL and hands it out as Qt certificates
 * and keys. Each certificate is built and signed by make(), then passes through PEM text in a
 * memory BIO to become a Qt object. A root has to be made before the certificates it signs, since
 * make() takes the issuer's name and key from it.
 */
#include "TestCertificates.h"

#include <QFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace {

struct Made {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> cert{nullptr, X509_free};
};

void check(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(what);
}

// The context supplies the subject's key for "hash" and the issuer's identifier for "keyid", so
// both certificates must already hold those parts.
void addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    // X509_add_ext stores a copy, so the extension made here still has to be freed.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// issuer null: self-signed authority. altNames null: an authority.
Made make(const char *commonName, const Made *issuer, const char *altNames, long serial)
{
    Made made;
    made.key.reset(EVP_EC_gen("P-256"));
    check(made.key != nullptr, "key");
    made.cert.reset(X509_new());
    X509 *cert = made.cert.get();
    // The version field counts from zero, so 2 means X.509 version 3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Validity starts an hour in the past, so a clock slightly behind still accepts the
    // certificate.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 60L * 60 * 24 * 365);
    X509_set_pubkey(cert, made.key.get());
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Orvane Test"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName), -1, -1, 0);
    // A root is its own issuer, so its subject name has to be complete before it is copied as the
    // issuer name.
    X509 *issuerCert = issuer ? issuer->cert.get() : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(issuerCert));

    // The subject identifier goes in first: the authority identifier below is taken from the
    // issuer's one, and for a root that is this same certificate.
    addExtension(cert, issuerCert, NID_subject_key_identifier, "hash");
    addExtension(cert, issuerCert, NID_authority_key_identifier, "keyid:always");
    if (altNames) {
        addExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(cert, issuerCert, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(cert, issuerCert, NID_ext_key_usage, "serverAuth,clientAuth");
        addExtension(cert, issuerCert, NID_subject_alt_name, altNames);
    } else {
        addExtension(cert, issuerCert, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, issuerCert, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    EVP_PKEY *signer = issuer ? issuer->key.get() : made.key.get();
    // Signing comes last because the signature covers all the fields set above. X509_sign returns
    // the signature's size, or 0 on failure.
    check(X509_sign(cert, signer, EVP_sha256()) > 0, "sign");
    return made;
}

// Takes ownership of the BIO. The bytes are copied before the free, since the data pointer refers
// to the BIO's own buffer.
QByteArray fromBio(BIO *bio)
{
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    QByteArray bytes(data, int(length));
    BIO_free(bio);
    return bytes;
}

QSslCertificate toCertificate(const Made &made)
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, made.cert.get());
    return QSslCertificate(fromBio(bio), QSsl::Pem);
}

QSslKey toKey(const Made &made)
{
    BIO *bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, made.key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return QSslKey(fromBio(bio), QSsl::Ec, QSsl::Pem);
}

TestCertificates makeAll()
{
    TestCertificates all;
    const Made root = make("Orvane Test Root", nullptr, nullptr, 1);
    const Made server = make("localhost", &root, "DNS:localhost,IP:127.0.0.1", 2);
    const Made other = make("other.invalid", &root, "DNS:other.invalid", 3);
    // Same name and serial as the genuine root but a freshly generated key, so a chain lookup by
    // name matches while the signature check against the genuine root fails.
    const Made forgedRoot = make("Orvane Test Root", nullptr, nullptr, 1);
    const Made forgedServer = make("localhost", &forgedRoot, "DNS:localhost,IP:127.0.0.1", 2);
    all.root = toCertificate(root);
    all.rootKey = toKey(root);
    all.server = toCertificate(server);
    all.serverKey = toKey(server);
    all.otherHostServer = toCertificate(other);
    all.otherHostServerKey = toKey(other);
    all.forgedRoot = toCertificate(forgedRoot);
    all.forgedRootKey = toKey(forgedRoot);
    all.forgedServer = toCertificate(forgedServer);
    all.forgedServerKey = toKey(forgedServer);
    return all;
}

} // namespace

const TestCertificates &TestCertificates::shared()
{
    // Made once, on first use, so all callers in a process get matching keys and certificates;
    // another process generates different ones.
    static const TestCertificates all = makeAll();
    return all;
}

bool TestCertificates::writeRootPem(const QString &path) const
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(root.toPem()) > 0;
}
