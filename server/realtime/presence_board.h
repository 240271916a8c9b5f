#pragma once
// Who is online and where, as the lobby hears it. Changes only mark the list stale; it is
// written again at most once per push window and sent to the lobby as one shared frame, so
// that a burst of connects, moves or a socket toggling online costs one push a window, and
// a member who already holds the current list is sent nothing when it joins again.

#include "server/services/accounts.h"
#include "server/services/lobby.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

namespace vorta::server {

struct PresenceTiming {
    // The first change after a quiet spell waits this long for the changes that come with it.
    int delay_ms = 100;
    // Pushes to the lobby are at least this far apart, however often people move.
    int interval_ms = 1000;
};

class PresenceBoard final : public QObject {
    Q_OBJECT
public:
    // `online` lists the ids of the users online now, in any order, repeats allowed.
    using Online = std::function<std::vector<QString>()>;
    PresenceBoard(const Accounts& accounts, const Lobby& lobby, Online online,
                  PresenceTiming timing, QObject* parent = nullptr);

    // Somebody came, went or moved: the list is stale and a push is due within the window.
    void changed();
    // The "presence:update" frame of the list as it is now, written again only after a change.
    const QString& frame();
    // Grows whenever frame() comes out different; a member that heard this one needs nothing.
    quint64 revision();

signals:
    // Time to send frame() to the lobby, if its revision is one the lobby has not heard.
    void push_due();

private:
    void rebuild();

    const Accounts& _accounts;
    const Lobby& _lobby;
    Online _online;
    PresenceTiming _timing;
    QTimer _timer;
    QElapsedTimer _since_push;
    bool _stale = true;
    QByteArray _list; // the payload's JSON text, to tell a real change from a no-op
    QString _frame;
    quint64 _revision = 0;
};

} // namespace vorta::server
