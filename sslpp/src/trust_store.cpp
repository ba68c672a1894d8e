/*
 * Keeps an X509_STORE of trust anchors and verifies certificates against it. Each verify call
 * builds a fresh context from the store, a stack of untrusted intermediates and a fixed check
 * time. It then runs OpenSSL's chain building and returns either nothing or OpenSSL's text for the
 * failure.
 */
#include "sslpp/src/trust_store.h"

#include <openssl/err.h>

#include <memory>
#include <stdexcept>

namespace sslpp {

namespace {

using ContextOwner = std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)>;

struct StackFree {
    // sk_X509_free frees only the stack. The certificates it points to stay with the caller's
    // Certificate objects, which own them.
    void operator()(STACK_OF(X509) * stack) const { sk_X509_free(stack); }
};
using StackOwner = std::unique_ptr<STACK_OF(X509), StackFree>;

} // namespace

TrustStore::TrustStore(const std::vector<Certificate>& anchors) : store_(X509_STORE_new(), true)
{
    if (!store_)
        throw std::runtime_error("Failed create X509 store");
    for (const Certificate& anchor : anchors) {
        // The store takes its own reference; a certificate given twice is no error.
        if (X509_STORE_add_cert(store_.get(), anchor.get()) != 1)
            ERR_clear_error();
    }
}

std::optional<std::string> TrustStore::verify(const Certificate& certificate,
                                              const std::vector<Certificate>& intermediates, std::time_t when) const
{
    // The stack only borrows the certificates.
    const StackOwner untrusted(sk_X509_new_null());
    const ContextOwner context(X509_STORE_CTX_new(), &X509_STORE_CTX_free);
    if (!untrusted || !context)
        throw std::runtime_error("Failed create X509 store context");
    for (const Certificate& intermediate : intermediates) {
        if (!sk_X509_push(untrusted.get(), intermediate.get()))
            throw std::runtime_error("Failed create X509 store context");
    }
    // If context initialisation fails, OpenSSL's error is cleared so that it does not linger in
    // the thread's queue for later callers.
    if (X509_STORE_CTX_init(context.get(), store_.get(), certificate.get(), untrusted.get()) != 1) {
        ERR_clear_error();
        throw std::runtime_error("Failed create X509 store context");
    }
    // A flags value of 0 together with `when` makes the validity checks use that time instead of
    // the current clock.
    X509_STORE_CTX_set_time(context.get(), 0, when);
    const int verified = X509_verify_cert(context.get());
    // Chain building can leave entries in the thread's queue whether it succeeds or fails. They
    // are dropped here, and the reason is read from the context instead.
    ERR_clear_error();
    if (verified == 1)
        return std::nullopt;
    // X509_STORE_CTX_get_error holds the code of the failure at which X509_verify_cert stopped.
    return std::string(X509_verify_cert_error_string(X509_STORE_CTX_get_error(context.get())));
}

} // namespace sslpp
