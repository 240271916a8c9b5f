#pragma once
// SHA-256 (FIPS 180-4) and HMAC-SHA256 (RFC 2104), small and dependency-free, so that the client
// checks a deal with exactly the code the server dealt it with.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorta::fair {

using Digest = std::array<uint8_t, 32>;

class Sha256 {
public:
    Sha256();
    void update(const uint8_t* data, std::size_t size);
    void update(std::string_view bytes) {
        update(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    void update(const Digest& d) { update(d.data(), d.size()); }
    Digest finish();

private:
    void block(const uint8_t* p);
    std::array<uint32_t, 8> _h;
    std::array<uint8_t, 64> _buf{};
    std::size_t _used = 0;
    uint64_t _length = 0; // bytes so far
};

Digest sha256(std::string_view bytes);
Digest hmac_sha256(std::string_view key, std::string_view message);

// Lower-case hex, two digits a byte.
std::string to_hex(std::string_view bytes);
std::string to_hex(const Digest& d);
// Bytes of an even-length hex text (either case); nothing for anything else.
std::optional<std::string> from_hex(std::string_view hex);
std::optional<Digest> digest_from_hex(std::string_view hex);

inline std::string_view bytes_of(const Digest& d) {
    return {reinterpret_cast<const char*>(d.data()), d.size()};
}

} // namespace vorta::fair
