#include "updater/digest.h"

// windows.h first: bcrypt.h needs its types.
#include <windows.h>

#include <bcrypt.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "util/base64.h"

namespace korvix::updater {
namespace {

bool succeeded(NTSTATUS status) { return status >= 0; }

}  // namespace

struct Sha512::Ctx {
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    std::vector<UCHAR> object;  // the hash state, owned by us as BCrypt asks
    bool ok = false;
    ~Ctx() {
        if (hash) BCryptDestroyHash(hash);
        if (alg) BCryptCloseAlgorithmProvider(alg, 0);
    }
};

Sha512::Sha512() : ctx_(std::make_unique<Ctx>()) {
    Ctx& c = *ctx_;
    if (!succeeded(BCryptOpenAlgorithmProvider(&c.alg, BCRYPT_SHA512_ALGORITHM, nullptr, 0))) {
        c.alg = nullptr;
        return;
    }
    DWORD size = 0;
    ULONG got = 0;
    if (!succeeded(
            BCryptGetProperty(c.alg, BCRYPT_OBJECT_LENGTH, reinterpret_cast<PUCHAR>(&size), sizeof size, &got, 0)))
        return;
    c.object.resize(size);
    c.ok = succeeded(BCryptCreateHash(c.alg, &c.hash, c.object.data(), size, nullptr, 0, 0));
    if (!c.ok) c.hash = nullptr;
}

Sha512::~Sha512() = default;

void Sha512::update(std::string_view bytes) {
    // BCryptHashData takes a 32-bit length.
    while (ctx_->ok && !bytes.empty()) {
        const ULONG n = static_cast<ULONG>(std::min<size_t>(bytes.size(), 1u << 30));
        auto* data = reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
        ctx_->ok = succeeded(BCryptHashData(ctx_->hash, data, n, 0));
        bytes.remove_prefix(n);
    }
}

std::string Sha512::finish_base64() {
    UCHAR digest[64];
    // A digest that could not be computed is empty, which matches no expected digest.
    if (!ctx_->ok || !succeeded(BCryptFinishHash(ctx_->hash, digest, sizeof digest, 0))) return {};
    ctx_->ok = false;
    return base64::encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

}  // namespace korvix::updater
