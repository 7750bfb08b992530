// The project's own base64 encoder: the RFC 4648 vectors, every alphabet position, and the same
// output as OpenSSL's encoder, which it replaced, for every length of input up to a few blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "util/base64.h"

#if !defined(_WIN32)
#include <openssl/evp.h>
#endif

namespace korvix {
namespace {

TEST(Base64, Rfc4648Vectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    // The cases cover each padding length: one input byte gives two '=', two bytes give one, three
    // give none; the input is streamed so a failure names its case.
    for (const auto& [in, out] : cases) EXPECT_EQ(base64::encode(in), out) << in;
}

TEST(Base64, EveryByteValueAndNoLineBreaks) {
    // 0x00 0x10 0x83 ... walks each 6-bit group through all 64 letters.
    std::string bytes;
    for (int i = 0; i < 64; ++i) {
        // i fills each of the four 6-bit fields of a 24-bit group; for i = 1, v is 0x041041, the
        // bytes 0x04 0x10 0x41, which encode as "BBBB".
        const uint32_t v = static_cast<uint32_t>(i) << 18 | static_cast<uint32_t>(i) << 12 |
                           static_cast<uint32_t>(i) << 6 | static_cast<uint32_t>(i);
        // The group's bytes go out high byte first, the order base64 reads them in.
        bytes += static_cast<char>(v >> 16);
        bytes += static_cast<char>((v >> 8) & 0xff);
        bytes += static_cast<char>(v & 0xff);
    }
    std::string expected;
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // 64 groups of 3 bytes are 192 bytes with no remainder, so the expected text is 256 letters
    // without padding.
    for (char c : alphabet) expected += std::string(4, c);
    EXPECT_EQ(base64::encode(bytes), expected);

    EXPECT_EQ(base64::encode(std::string(3, '\xff')), "////");
    EXPECT_EQ(base64::encode(std::string(1, '\0')), "AA==");
    const std::string long_text = base64::encode(std::string(1000, '\xfb'));
    // 1336 is 4 * ceil(1000 / 3) = 4 * 334, so an inserted line break would also show up as a
    // wrong length.
    EXPECT_EQ(long_text.size(), 1336u);
    EXPECT_EQ(long_text.find_first_of("\r\n"), std::string::npos);
}

#if !defined(_WIN32)
TEST(Base64, MatchesOpenSslForEveryLength) {
    // A fixed seed keeps the byte sequence the same on every run; each byte is taken from the
    // state's upper bits.
    uint32_t state = 12345;
    for (size_t len = 0; len <= 300; ++len) {
        std::string bytes(len, '\0');
        for (char& b : bytes) {
            state = state * 1103515245u + 12345u;
            b = static_cast<char>(state >> 23);
        }
        // EVP_EncodeBlock writes four characters per started group plus a terminating NUL; for len
        // 4 that is 4 * 2 + 1 = 9 bytes.
        std::string theirs(4 * ((len + 2) / 3) + 1, '\0');
        const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(theirs.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(len));
        // The returned count excludes the NUL, so trimming to it leaves only the encoded text.
        theirs.resize(static_cast<size_t>(n));
        ASSERT_EQ(base64::encode(bytes), theirs) << "length " << len;
    }
}
#endif

}  // namespace
}  // namespace korvix
