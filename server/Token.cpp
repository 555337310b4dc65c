/*
 * Makes the random secrets of player tokens, takes presented tokens apart and checks a secret
 * against its stored hash. A caller splits the token first, finds the player by the ID, then
 * passes the secret and that player's hash to secretMatches.
 */
#include "server/Token.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>
#include <sys/random.h>

#include <cerrno>
#include <charconv>
#include <stdexcept>

namespace server {

namespace {

constexpr size_t kSecretBytes = 32;

// High half of the byte first, so 0x3f gives "3f"; n bytes give 2n characters.
std::string hex(const unsigned char* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

}  // namespace

std::string newSecret() {
    unsigned char secret[kSecretBytes];
    size_t got = 0;
    while (got < sizeof secret) {
        // May return fewer bytes than asked or be interrupted by a signal, so go on from what has
        // arrived.
        const ssize_t n = getrandom(secret + got, sizeof secret - got, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("no random bytes for a token");
        got += static_cast<size_t>(n);
    }
    return hex(secret, sizeof secret);
}

std::string sha256Hex(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return hex(digest, sizeof digest);
}

std::optional<TokenParts> splitToken(const std::string& token) {
    const size_t dot = token.find('.');
    // At most 18 characters of ID, which keeps any number there within int64; the secret must be
    // exactly 64 long.
    if (dot == std::string::npos || dot == 0 || dot > 18 || token.size() - dot - 1 != kSecretBytes * 2)
        return std::nullopt;
    std::int64_t id = 0;
    const auto [end, ec] = std::from_chars(token.data(), token.data() + dot, id);
    // The whole ID must be read: "12x" stops early and is refused, as are "0" and "-3".
    if (ec != std::errc() || end != token.data() + dot || id <= 0) return std::nullopt;
    return TokenParts{id, token.substr(dot + 1)};
}

bool secretMatches(const std::string& secret, const std::string& storedHash) {
    const std::string h = sha256Hex(secret);
    // Sizes are compared first because CRYPTO_memcmp reads h.size() bytes from both.
    return h.size() == storedHash.size() && CRYPTO_memcmp(h.data(), storedHash.data(), h.size()) == 0;
}

}  // namespace server
