#pragma once
// What the lobby tells the realtime side after a committed change.

#include "server/store/records.h"

#include <QStringList>

namespace vorta::server {

class Notifier {
public:
    virtual ~Notifier() = default;
    // "table:state" to the table's room, "lobby:update" to the lobby, presence if it moved.
    virtual void table_changed(const Table& table) = 0;
    // "game:state" to the game's room (and to the table's room when the game has just
    // started), each reader with the own view.
    virtual void game_changed(const GameRecord& game, bool just_started) = 0;
    // "table:killed" to everyone in the rooms of the table and its game.
    virtual void table_removed(const QString& table_id, const QString& game_id) = 0;
    // "force:logout" to the connections that signed in with these tokens.
    virtual void sign_ins_ended(const QStringList& token_hashes) = 0;
    // The user signed out with this token: its connections end.
    virtual void signed_out(const QString& token_hash) { (void)token_hash; }
};

class NullNotifier final : public Notifier {
public:
    void table_changed(const Table&) override {}
    void game_changed(const GameRecord&, bool) override {}
    void table_removed(const QString&, const QString&) override {}
    void sign_ins_ended(const QStringList&) override {}
};

} // namespace vorta::server
