/*
 * Hashes bytes with SHA-256, builds HMAC-SHA256 on top of it, and converts bytes to hex text and
 * back. update gathers input in a 64-byte buffer and hands each full one to block, which folds it
 * into the eight state words; finish pads through the same update and then reads the words out.
 * One object serves one message, because finish leaves the padding mixed into the state. The HMAC
 * runs two such objects, the inner digest feeding the outer.
 */
#include "sha256.h"

#include <algorithm>

namespace vorta::fair {

namespace {

constexpr std::array<uint32_t, 64> K = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// n must stay within 1..31: an n of 0 would shift a 32-bit value by 32, which is undefined.
constexpr uint32_t rotr(uint32_t x, int n) {
    return (x >> n) | (x << (32 - n));
}

} // namespace

Sha256::Sha256()
    : _h{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

void Sha256::block(const uint8_t* p) {
    std::array<uint32_t, 64> w{};
    // The bytes are joined big-endian by hand, so the host's byte order has no effect: 61 62 63 80
    // becomes 0x61626380.
    for (int i = 0; i < 16; ++i)
        w[static_cast<size_t>(i)] = uint32_t{p[4 * i]} << 24 | uint32_t{p[4 * i + 1]} << 16 |
                                    uint32_t{p[4 * i + 2]} << 8 | uint32_t{p[4 * i + 3]};
    for (size_t i = 16; i < 64; ++i) {
        const uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = _h[0], b = _h[1], c = _h[2], d = _h[3], e = _h[4], f = _h[5], g = _h[6], h = _h[7];
    for (size_t i = 0; i < 64; ++i) {
        const uint32_t t1 =
            h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + K[i] + w[i];
        const uint32_t t2 =
            (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        // Moving from h up to a lets each register take its neighbour's old value; t1 and t2 come
        // first because they read the registers before they move.
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    _h[0] += a;
    _h[1] += b;
    _h[2] += c;
    _h[3] += d;
    _h[4] += e;
    _h[5] += f;
    _h[6] += g;
    _h[7] += h;
}

// However the input is split, the digest is the same. _used stays below 64 between calls, as a
// full buffer is hashed at once: 100 bytes into an empty buffer hash 64 and leave 36 waiting.
void Sha256::update(const uint8_t* data, std::size_t size) {
    _length += size;
    while (size > 0) {
        const std::size_t take = std::min(size, _buf.size() - _used);
        std::copy(data, data + take, _buf.begin() + static_cast<std::ptrdiff_t>(_used));
        _used += take;
        data += take;
        size -= take;
        if (_used == _buf.size()) {
            block(_buf.data());
            _used = 0;
        }
    }
}

Digest Sha256::finish() {
    // Taken before the padding, because update counts the padding bytes in _length too.
    const uint64_t bits = _length * 8;
    const uint8_t one = 0x80;
    update(&one, 1);
    const uint8_t zero = 0;
    // Zeros run up to byte 56, leaving 8 for the length. A 60-byte message fills 61 with the 0x80,
    // so 3 zeros complete that block and 56 more go into another.
    while (_used != 56)
        update(&zero, 1);
    std::array<uint8_t, 8> len{};
    for (int i = 0; i < 8; ++i)
        len[static_cast<size_t>(i)] = static_cast<uint8_t>(bits >> (56 - 8 * i));
    update(len.data(), len.size());
    Digest out{};
    for (size_t i = 0; i < 8; ++i)
        for (size_t k = 0; k < 4; ++k)
            out[4 * i + k] = static_cast<uint8_t>(_h[i] >> (24 - 8 * k));
    return out;
}

Digest sha256(std::string_view bytes) {
    Sha256 h;
    h.update(bytes);
    return h.finish();
}

Digest hmac_sha256(std::string_view key, std::string_view message) {
    std::array<uint8_t, 64> k{};
    // A key of up to 64 bytes is used as it is, zero-filled; a longer one is replaced by its
    // 32-byte digest.
    if (key.size() > k.size()) {
        const Digest d = sha256(key);
        std::copy(d.begin(), d.end(), k.begin());
    } else {
        std::copy(key.begin(), key.end(), k.begin());
    }
    std::array<uint8_t, 64> pad{};
    for (size_t i = 0; i < pad.size(); ++i)
        pad[i] = k[i] ^ 0x36;
    Sha256 inner;
    inner.update(pad.data(), pad.size());
    inner.update(message);
    const Digest inner_digest = inner.finish();
    for (size_t i = 0; i < pad.size(); ++i)
        pad[i] = k[i] ^ 0x5c;
    Sha256 outer;
    outer.update(pad.data(), pad.size());
    outer.update(inner_digest);
    return outer.finish();
}

std::string to_hex(std::string_view bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char ch : bytes) {
        // char may be signed, so without the cast a byte from 0x80 up could give a negative index.
        const auto b = static_cast<uint8_t>(ch);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

std::string to_hex(const Digest& d) {
    return to_hex(bytes_of(d));
}

std::optional<std::string> from_hex(std::string_view hex) {
    if (hex.size() % 2 != 0) return std::nullopt;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = nibble(hex[i]);
        const int lo = nibble(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
    }
    return out;
}

std::optional<Digest> digest_from_hex(std::string_view hex) {
    const std::optional<std::string> bytes = from_hex(hex);
    if (!bytes || bytes->size() != 32) return std::nullopt;
    Digest d{};
    std::copy(bytes->begin(), bytes->end(), reinterpret_cast<char*>(d.data()));
    return d;
}

} // namespace vorta::fair
