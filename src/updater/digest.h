#pragma once
// SHA-512 over a stream of chunks, given as standard base64 with padding (88 characters).
// Linux: OpenSSL (digest_openssl.cpp); Windows: BCrypt (digest_bcrypt.cpp).
#include <memory>
#include <string>
#include <string_view>

namespace korvix::updater {

class Sha512 {
public:
    Sha512();
    ~Sha512();
    Sha512(const Sha512&) = delete;
    Sha512& operator=(const Sha512&) = delete;

    void update(std::string_view bytes);
    // The digest of everything fed so far; empty when it could not be computed. Spent afterwards.
    std::string finish_base64();

private:
    struct Ctx;
    std::unique_ptr<Ctx> ctx_;
};

}  // namespace korvix::updater
