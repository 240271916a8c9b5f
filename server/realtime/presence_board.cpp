#include "presence_board.h"

#include "protocol/names.h"
#include "server/wire/wire_codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <algorithm>

namespace vorta::server {

PresenceBoard::PresenceBoard(const Accounts& accounts, const Lobby& lobby, Online online,
                             PresenceTiming timing, QObject* parent)
    : QObject(parent), _accounts(accounts), _lobby(lobby), _online(std::move(online)),
      _timing(timing) {
    _timer.setSingleShot(true);
    connect(&_timer, &QTimer::timeout, this, [this] {
        _since_push.start();
        emit push_due();
    });
}

void PresenceBoard::changed() {
    _stale = true;
    if (_timer.isActive()) return; // the push already due takes this change along
    qint64 wait = _timing.delay_ms;
    if (_since_push.isValid())
        wait = std::max<qint64>(wait, _timing.interval_ms - _since_push.elapsed());
    _timer.start(static_cast<int>(std::max<qint64>(wait, 0)));
}

const QString& PresenceBoard::frame() {
    if (_stale) rebuild();
    return _frame;
}

quint64 PresenceBoard::revision() {
    if (_stale) rebuild();
    return _revision;
}

void PresenceBoard::rebuild() {
    _stale = false;
    QSet<QString> seen;
    std::vector<const User*> users;
    for (const QString& id : _online())
        if (!seen.contains(id)) {
            seen.insert(id);
            if (const User* u = _accounts.find(id)) users.push_back(u);
        }
    std::sort(users.begin(), users.end(), [](const User* a, const User* b) {
        return a->username.compare(b->username, Qt::CaseInsensitive) < 0;
    });
    QJsonArray list;
    for (const User* u : users) {
        const Presence p = _lobby.presence_of(u->id);
        QJsonObject entry{{QStringLiteral("username"), u->username}, {QStringLiteral("at"), p.at}};
        if (!p.table_name.isEmpty()) entry[QStringLiteral("tableName")] = p.table_name;
        list.append(entry);
    }
    const QJsonObject payload{{QStringLiteral("users"), list}};
    QByteArray text = QJsonDocument(payload).toJson(QJsonDocument::Compact);
    if (text == _list && _revision > 0) return; // nobody moved
    _list = std::move(text);
    _frame = wire::event_frame_text(QLatin1String(protocol::event::presence_update), _list);
    ++_revision;
}

} // namespace vorta::server
