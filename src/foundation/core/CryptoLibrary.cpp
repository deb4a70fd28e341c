// The OpenSSL functions the program calls (AES for stored secrets, random
// bytes for encrypted archives). The program does not link the library:
// these forward to it, opened on the first call, so that a start which
// encrypts nothing does not load it. Without the library every call fails
// as OpenSSL fails one.

#include "platform/LazyLibrary.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

platform::LazyLibrary &crypto()
{
    static platform::LazyLibrary library(ORVANE_CRYPTO_SONAME);
    return library;
}

} // namespace

extern "C" {

int RAND_bytes(unsigned char *bytes, int count)
{
    return crypto().call<&RAND_bytes>("RAND_bytes", 0, bytes, count);
}

unsigned long ERR_get_error()
{
    return crypto().call<&ERR_get_error>("ERR_get_error", 0UL);
}

void ERR_clear_error()
{
    crypto().run<&ERR_clear_error>("ERR_clear_error");
}

const EVP_CIPHER *EVP_aes_128_cbc()
{
    return crypto().call<&EVP_aes_128_cbc>("EVP_aes_128_cbc", nullptr);
}

EVP_CIPHER_CTX *EVP_CIPHER_CTX_new()
{
    return crypto().call<&EVP_CIPHER_CTX_new>("EVP_CIPHER_CTX_new", nullptr);
}

void EVP_CIPHER_CTX_free(EVP_CIPHER_CTX *context)
{
    crypto().run<&EVP_CIPHER_CTX_free>("EVP_CIPHER_CTX_free", context);
}

int EVP_CipherInit_ex(EVP_CIPHER_CTX *context, const EVP_CIPHER *cipher, ENGINE *engine, const unsigned char *key,
                      const unsigned char *iv, int encrypt)
{
    return crypto().call<&EVP_CipherInit_ex>("EVP_CipherInit_ex", 0, context, cipher, engine, key, iv, encrypt);
}

int EVP_CipherUpdate(EVP_CIPHER_CTX *context, unsigned char *out, int *written, const unsigned char *in, int length)
{
    return crypto().call<&EVP_CipherUpdate>("EVP_CipherUpdate", 0, context, out, written, in, length);
}

int EVP_CipherFinal_ex(EVP_CIPHER_CTX *context, unsigned char *out, int *written)
{
    return crypto().call<&EVP_CipherFinal_ex>("EVP_CipherFinal_ex", 0, context, out, written);
}

} // extern "C"
