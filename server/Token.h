#pragma once
// Player tokens: "ID.SECRET", SECRET being 32 random bytes in hex. The server keeps only the
// SHA-256 of the secret and compares hashes in constant time, so neither a copy of the database
// nor the timing of a refusal gives a token away.
#include <cstdint>
#include <optional>
#include <string>

namespace server {

// A fresh secret; throws std::runtime_error when the system has no randomness.
std::string newSecret();
inline std::string tokenOf(std::int64_t player, const std::string& secret) {
    return std::to_string(player) + "." + secret;
}
// Hex SHA-256.
std::string sha256Hex(const std::string& bytes);

struct TokenParts {
    std::int64_t player = 0;
    std::string secret;
};
// The parts of a token that has the token's form.
std::optional<TokenParts> splitToken(const std::string& token);
// Whether `secret` hashes to `storedHash`, taking the same time wherever they differ.
bool secretMatches(const std::string& secret, const std::string& storedHash);

}  // namespace server
