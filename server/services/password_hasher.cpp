/*
 * Turns a password into a self-contained argon2id string and checks a password against such a
 * string. The constructor raises the limits to what libsodium accepts and hash() spends them,
 * while verify() takes the cost from the stored string.
 */
#include "password_hasher.h"

#include <algorithm>
#include <sodium.h>

namespace vorta::server {

bool init_sodium() {
    static const bool ok = sodium_init() >= 0;
    return ok;
}

PasswordHasher::PasswordHasher(PasswordLimits limits) : _limits(limits) {
    init_sodium();
    // libsodium refuses limits under its minimums, so a smaller setting, 0 included, is raised
    // here; otherwise every hash() would come back empty.
    _limits.ops = std::max<unsigned long long>(_limits.ops, crypto_pwhash_OPSLIMIT_MIN);
    _limits.mem_bytes = std::max<std::size_t>(_limits.mem_bytes, crypto_pwhash_MEMLIMIT_MIN);
}

QString PasswordHasher::hash(const QString& password) const {
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()),
                              _limits.ops, _limits.mem_bytes, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool PasswordHasher::verify(const QString& hash, const QString& password) const {
    const QByteArray stored = hash.toLatin1();
    // A stored string must leave room for its closing zero within crypto_pwhash_STRBYTES. An empty
    // one, as a failed hash() gives, matches no password.
    if (stored.isEmpty() || stored.size() >= crypto_pwhash_STRBYTES) return false;
    const QByteArray utf8 = password.toUtf8();
    return crypto_pwhash_str_verify(stored.constData(), utf8.constData(),
                                    static_cast<unsigned long long>(utf8.size())) == 0;
}

} // namespace vorta::server
