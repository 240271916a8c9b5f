/*
 * Makes the random ids and bearer tokens, and turns tokens and times into fixed text forms. No
 * state is kept here, so the functions can be called in any order.
 */
#include "ids.h"

#include <QCryptographicHash>
#include <sodium.h>

namespace vorta::server::ids {

QString new_object_id(qint64 unix_seconds) {
    unsigned char bytes[12];
    const auto t = static_cast<quint32>(unix_seconds);
    // High byte first, so the hex text sorts by time: second 1 starts with 00000001. Only the low
    // 32 bits of the time are kept.
    bytes[0] = static_cast<unsigned char>(t >> 24);
    bytes[1] = static_cast<unsigned char>(t >> 16);
    bytes[2] = static_cast<unsigned char>(t >> 8);
    bytes[3] = static_cast<unsigned char>(t);
    randombytes_buf(bytes + 4, 8);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), 12).toHex());
}

bool is_object_id(const QString& text) {
    if (text.size() != 24) return false;
    // Upper-case hex is refused, so an id has just one accepted spelling.
    for (QChar c : text)
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'))) return false;
    return true;
}

QString new_token() {
    QByteArray bytes(32, Qt::Uninitialized);
    randombytes_buf(bytes.data(), static_cast<size_t>(bytes.size()));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Unsalted, so equal tokens give equal hashes and a hash can serve as a lookup key.
QString hash_token(const QString& token) {
    return QString::fromLatin1(
        QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString iso_time(const QDateTime& utc) {
    return utc.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace vorta::server::ids
