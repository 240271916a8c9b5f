#pragma once
// What the chat at the table holds: the last 40 lines that came from the server, whether
// the panel is open, and how many lines arrived while it was closed. No widgets: the panel
// shows it, tests drive it.

#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace vorta::game {

class ChatLog {
public:
    static constexpr int MAX_LINES = 40;

    // "%s: %s" from the record's `user` ("?" when missing) and `text`.
    static QString line_of(const QJsonObject& record);
    // The text to send: the field's text trimmed; empty means nothing is sent.
    static QString outgoing(const QString& field_text);

    // A line from the server: appended at the bottom, the oldest dropped past the cap, and
    // counted as unread while the panel is closed.
    void receive(const QJsonObject& record);
    // Opening the panel reads every line.
    void toggle();

    bool visible() const { return _visible; }
    int unread() const { return _unread; }
    const QStringList& lines() const { return _lines; }

private:
    QStringList _lines;
    bool _visible = false;
    int _unread = 0;
};

} // namespace vorta::game
