/*
 * Turns a scenario key's PEM text into a real RSA signature with OpenSSL. The key is parsed anew
 * on each call and freed through unique_ptr deleters. CKM_SHA256_RSA_PKCS goes through the
 * digest-sign path, which hashes the data with SHA-256. Every other mechanism goes through a raw
 * PKCS#1 v1.5 sign of the data as given. Any OpenSSL failure yields none rather than an error
 * code.
 */
#include "sim/pkcs11_fault/real_signature.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <memory>

namespace pkcs11_fault {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

Key readKey(const std::string& pem)
{
    // A read-only memory BIO over the PEM text; nothing is copied out of the string.
    std::unique_ptr<BIO, decltype(&BIO_free)> in(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), BIO_free);
    // No password callback is given, and a null key stands for any read failure.
    return Key(in ? PEM_read_bio_PrivateKey(in.get(), nullptr, nullptr, nullptr) : nullptr, EVP_PKEY_free);
}

std::optional<std::vector<unsigned char>> digestSign(EVP_PKEY* key, const std::vector<unsigned char>& data)
{
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    std::size_t size = 0;
    // The first EVP_DigestSign, with a null buffer, only reports the maximum signature size.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha256(), nullptr, key) != 1 ||
        EVP_DigestSign(context.get(), nullptr, &size, data.data(), data.size()) != 1)
        return std::nullopt;
    std::vector<unsigned char> signature(size);
    if (EVP_DigestSign(context.get(), signature.data(), &size, data.data(), data.size()) != 1)
        return std::nullopt;
    // The actual length can be shorter than the size first reported, so the buffer is trimmed to
    // it.
    signature.resize(size);
    return signature;
}

std::optional<std::vector<unsigned char>> rawSign(EVP_PKEY* key, const std::vector<unsigned char>& data)
{
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> context(EVP_PKEY_CTX_new(key, nullptr),
                                                                        EVP_PKEY_CTX_free);
    std::size_t size = 0;
    // PKCS#1 v1.5 padding over the caller's bytes with no hashing, so the caller must supply
    // whatever is to be signed, such as an encoded digest.
    if (!context || EVP_PKEY_sign_init(context.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) != 1 ||
        EVP_PKEY_sign(context.get(), nullptr, &size, data.data(), data.size()) != 1)
        return std::nullopt;
    std::vector<unsigned char> signature(size);
    if (EVP_PKEY_sign(context.get(), signature.data(), &size, data.data(), data.size()) != 1)
        return std::nullopt;
    signature.resize(size);
    return signature;
}

} // namespace

std::optional<std::vector<unsigned char>> realSignature(const std::string& keyPem,
                                                        crypto::pkcs11::CK_MECHANISM_TYPE mechanism,
                                                        const std::vector<unsigned char>& data)
{
    const Key key = readKey(keyPem);
    if (!key)
        return std::nullopt;
    // From Module::sign the mechanism is one that signInit accepted, so here everything but
    // CKM_SHA256_RSA_PKCS means CKM_RSA_PKCS.
    return mechanism == crypto::pkcs11::CKM_SHA256_RSA_PKCS ? digestSign(key.get(), data) : rawSign(key.get(), data);
}

} // namespace pkcs11_fault
