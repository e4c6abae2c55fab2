// libsodium's calls, answered once an update's signature is first checked. Without the library
// initialisation fails and no signature verifies, so that no update is taken.
#include "library_on_demand.h"

#include <sodium.h>

namespace {
constinit tamsu::platform::LibraryOnDemand library("libsodium.so.23");
} // namespace

extern "C" {

int sodium_init() {
    TAMSU_ON_DEMAND_CALL(library, sodium_init, -1);
}

int crypto_sign_verify_detached(unsigned char const* signature, unsigned char const* message,
                                unsigned long long length, unsigned char const* key) {
    TAMSU_ON_DEMAND_CALL(library, crypto_sign_verify_detached, -1, signature, message, length, key);
}

int crypto_generichash(unsigned char* out, size_t out_length, unsigned char const* in,
                       unsigned long long in_length, unsigned char const* key, size_t key_length) {
    TAMSU_ON_DEMAND_CALL(library, crypto_generichash, -1, out, out_length, in, in_length, key, key_length);
}

} // extern "C"
