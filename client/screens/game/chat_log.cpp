/*
 * Turns chat records into lines of text, keeps the newest ones and counts those that arrive
 * unseen.
 */
#include "chat_log.h"

#include "game_texts.h"
#include "protocol/names.h"

namespace vorta::game {

QString ChatLog::line_of(const QJsonObject& record) {
    const QJsonValue user = record.value(QLatin1String("user"));
    const QString who =
        user.isString() ? user.toString() : QString::fromUtf8(texts::CHAT_NO_SENDER);
    // Both values go in with one arg() call, so a "%1" typed by a player stays plain text.
    return QString::fromUtf8(texts::CHAT_LINE)
        .arg(who, record.value(QLatin1String(protocol::event_key::text)).toString());
}

QString ChatLog::outgoing(const QString& field_text) {
    return field_text.trimmed();
}

void ChatLog::receive(const QJsonObject& record) {
    _lines << line_of(record);
    while (_lines.size() > MAX_LINES)
        _lines.removeFirst();
    // The count has no cap and may pass MAX_LINES.
    if (!_visible) ++_unread;
}

void ChatLog::toggle() {
    _visible = !_visible;
    if (_visible) _unread = 0;
}

} // namespace vorta::game
