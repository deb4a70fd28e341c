/*
 * Builds a P-256 key and a certificate signed with that same key, then carries both over to Qt's
 * types as PEM text held in memory. An OpenSSL failure while building or signing yields an
 * identity whose certificate is null, which callers test for.
 */
#include "SelfSignedIdentity.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace {

// Copies the bytes, because the pointer leads into the BIO's own buffer, which goes when the BIO
// is freed.
QByteArray drain(BIO *bio)
{
    char *data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(length));
}

bool extend(X509 *cert, int nid, const char *value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject are the same certificate, as it signs itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!extension)
        return false;
    // X509_add_ext stores a copy, so the extension made here is still ours to free.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
    return true;
}

} // namespace

SelfSignedIdentity SelfSignedIdentity::make()
{
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert)
        return SelfSignedIdentity();
    X509 *x = cert.get();
    // Versions count from zero: 2 means X.509 v3, which extensions need.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    // Valid from an hour ago until 24 hours from now.
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 60L * 60 * 24);
    X509_set_pubkey(x, key.get());
    X509_NAME *name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("localhost"), -1, -1,
                               0);
    X509_set_issuer_name(x, name);
    // Signing comes last because the signature covers the names, dates and extensions set above.
    if (!extend(x, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1")
        || !extend(x, NID_ext_key_usage, "serverAuth") || X509_sign(x, key.get(), EVP_sha256()) <= 0)
        return SelfSignedIdentity();

    std::unique_ptr<BIO, decltype(&BIO_free)> certBio(BIO_new(BIO_s_mem()), BIO_free);
    std::unique_ptr<BIO, decltype(&BIO_free)> keyBio(BIO_new(BIO_s_mem()), BIO_free);
    PEM_write_bio_X509(certBio.get(), x);
    PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    SelfSignedIdentity identity;
    identity.certificate = QSslCertificate(drain(certBio.get()), QSsl::Pem);
    identity.key = QSslKey(drain(keyBio.get()), QSsl::Ec, QSsl::Pem);
    return identity;
}
