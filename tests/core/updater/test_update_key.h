#pragma once

#include "core/support/base64.h"

#include <gtest/gtest.h>
#include <sodium.h>
#include <string>

namespace tamsu::testing {

// A key pair made in the test, never a key of the product,, in the files a signing tool writes.
struct TestKey {
    std::string id = std::string(8, '\0');
    std::string public_key = std::string(crypto_sign_PUBLICKEYBYTES, '\0');
    std::string secret_key = std::string(crypto_sign_SECRETKEYBYTES, '\0');

    TestKey() {
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(public_key.data()),
                            reinterpret_cast<unsigned char*>(secret_key.data()));
        randombytes_buf(id.data(), id.size());
    }

    std::string sign_raw(std::string const& message) const {
        std::string signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<unsigned char const*>(message.data()), message.size(),
                             reinterpret_cast<unsigned char const*>(secret_key.data()));
        return signature;
    }

    // The configuration's text: the base64 of the public key file.
    std::string configured() const {
        return encode_base64("untrusted comment: minisign public key\n" +
                             encode_base64("Ed" + id + public_key) + "\n");
    }

    // The manifest's text: the base64 of the signature file, hashed ("ED") or not ("Ed").
    std::string signature_of(std::string const& package, std::string const& algorithm = "ED",
                             std::string const& signing_id = {}) const {
        std::string message = package;
        if (algorithm == "ED") {
            message.assign(crypto_generichash_BYTES_MAX, '\0');
            crypto_generichash(reinterpret_cast<unsigned char*>(message.data()), message.size(),
                               reinterpret_cast<unsigned char const*>(package.data()), package.size(),
                               nullptr, 0);
        }
        std::string const signature = sign_raw(message);
        std::string const trusted = "timestamp:1700000000\tfile:tamsu.tar.gz";
        return encode_base64("untrusted comment: signature from a test key\n" +
                             encode_base64(algorithm + (signing_id.empty() ? id : signing_id) + signature) +
                             "\ntrusted comment: " + trusted + "\n" +
                             encode_base64(sign_raw(signature + trusted)) + "\n");
    }
};

} // namespace tamsu::testing
