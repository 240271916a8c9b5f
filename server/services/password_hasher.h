#pragma once
// argon2id password hashes in libsodium's self-describing string form, so that a later change
// of the limits still verifies the hashes written before it.

#include <QString>
#include <cstddef>

namespace vorta::server {

struct PasswordLimits {
    unsigned long long ops = 2;
    std::size_t mem_bytes = 19u * 1024u * 1024u; // 19 MiB with 2 passes: a moderate argon2id
};

class PasswordHasher {
public:
    explicit PasswordHasher(PasswordLimits limits = {});
    virtual ~PasswordHasher() = default;
    // Both run on worker threads, several at once. Empty when hashing failed (out of memory).
    virtual QString hash(const QString& password) const;
    virtual bool verify(const QString& hash, const QString& password) const;

private:
    PasswordLimits _limits;
};

// Initialises libsodium once; false when the library cannot be used.
bool init_sodium();

} // namespace vorta::server
