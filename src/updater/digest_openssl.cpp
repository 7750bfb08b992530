#include "updater/digest.h"

#include <openssl/evp.h>

#include "util/base64.h"

namespace korvix::updater {

struct Sha512::Ctx {
    EVP_MD_CTX* md = nullptr;
    bool ok = false;
    ~Ctx() { EVP_MD_CTX_free(md); }
};

Sha512::Sha512() : ctx_(std::make_unique<Ctx>()) {
    ctx_->md = EVP_MD_CTX_new();
    ctx_->ok = ctx_->md && EVP_DigestInit_ex(ctx_->md, EVP_sha512(), nullptr) == 1;
}

Sha512::~Sha512() = default;

void Sha512::update(std::string_view bytes) {
    if (ctx_->ok && !bytes.empty()) ctx_->ok = EVP_DigestUpdate(ctx_->md, bytes.data(), bytes.size()) == 1;
}

std::string Sha512::finish_base64() {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // A digest that could not be computed is empty, which matches no expected digest.
    if (!ctx_->ok || EVP_DigestFinal_ex(ctx_->md, digest, &len) != 1) return {};
    ctx_->ok = false;
    return base64::encode(std::string_view(reinterpret_cast<const char*>(digest), len));
}

}  // namespace korvix::updater
