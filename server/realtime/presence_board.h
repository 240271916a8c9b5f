#pragma once
// Who is online and where, as the lobby hears it. The board keeps everybody online in the
// lobby's order and learns of each change as it happens (a user's first connection, the last
// one going, a table's seats or status), so that a push costs what changed, not the crowd.
//
// A lobby member is shown a bounded view: the people at the member's table (and so in its
// game) first, then the first `view_limit` of everybody else, with the count of everybody.
// Members at the same table, and all members at none, share one view, written once. Changes
// only mark the board stale; views are made again at most once per push window.

#include "server/services/accounts.h"
#include "server/services/lobby.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace vorta::server {

struct PresenceTiming {
    // The first change after a quiet spell waits this long for the changes that come with it.
    int delay_ms = 100;
    // Pushes to the lobby are at least this far apart, however often people move.
    int interval_ms = 500;
    // The people a member hears of beyond those at its own table.
    int view_limit = 100;
};

// One line of the lobby's list.
struct PresenceLine {
    QString username;
    QString at; // "table", "game" or "lobby"
    QString table_name;
    bool near = false; // at the reader's table
    bool operator==(const PresenceLine&) const = default;
};

// What one member is shown: the lines in the lobby's order and how many are online in all.
struct PresenceView {
    std::vector<PresenceLine> lines;
    int total = 0;
    bool operator==(const PresenceView& o) const { return total == o.total && lines == o.lines; }
};
using PresenceViewPtr = std::shared_ptr<const PresenceView>;

class PresenceBoard final : public QObject {
    Q_OBJECT
public:
    PresenceBoard(const Accounts& accounts, const Lobby& lobby, PresenceTiming timing,
                  QObject* parent = nullptr);
    ~PresenceBoard() override;

    // A connection of the user has joined the channel, or one has left it: the user is online
    // while any is there.
    void came(const QString& user_id);
    void went(const QString& user_id);
    // The seats or the status of a table changed, or it is gone: its people may have moved.
    void table_changed(const Table& table);
    void table_removed(const QString& table_id);

    // The view `user_id` is to hold now. The same object for everybody who is to see the
    // same, and, while nothing they see has changed, the same object as before.
    PresenceViewPtr view_for(const QString& user_id);
    int online_count() const { return static_cast<int>(_online.size()); }

    // "presence:update" with the whole view: what a member that holds nothing, or that does
    // not take changes, is sent.
    static QByteArray full_frame(const PresenceView& view);
    // "presence:change" that takes a member holding `from` to `to`.
    static QByteArray change_frame(const PresenceView& from, const PresenceView& to);

signals:
    // Time to send each lobby member the view it is to hold, if it holds another.
    void push_due();

private:
    struct Entry;
    struct Before {
        bool operator()(const Entry* a, const Entry* b) const;
    };
    void schedule();
    // Takes in the places of the users marked as moved.
    void refresh();
    PresenceViewPtr make_view(const QString& table_id) const;
    void place(Entry& e);

    const Accounts& _accounts;
    const Lobby& _lobby;
    PresenceTiming _timing;
    QTimer _timer;
    QElapsedTimer _since_push;
    std::unordered_map<QString, std::unique_ptr<Entry>> _online; // by user id
    std::set<const Entry*, Before> _order;                       // the lobby's order
    QHash<QString, QSet<QString>> _at_table; // table id -> online users placed there
    QSet<QString> _moved;                    // users whose place is to be looked up
    bool _stale = false;
    quint64 _revision = 1;
    // The views of this revision by table id ("" for the members at no table), and those of
    // the revision before, kept when they come out the same.
    QHash<QString, PresenceViewPtr> _views;
    QHash<QString, PresenceViewPtr> _previous;
};

} // namespace vorta::server
