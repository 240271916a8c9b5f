#pragma once
// The waiting room of one table: its rules and seats, bots for the creator, the early
// start, leaving; it moves on by itself to the game when this table's game starts, and
// back to the lobby when the table is cancelled. It draws from the store only.

#include "client/app/screen_host.h"
#include "online_context.h"
#include "online_style.h"
#include "widgets.h"

#include <QPointer>

class QVBoxLayout;

namespace vorta {

class Table : public OnlinePage {
    Q_OBJECT
public:
    Table(ScreenHost& host, OnlineContext& ctx, QWidget* parent = nullptr);

    // For tests and screenshots.
    QLabel* title() const { return _title; }
    QLabel* rules() const { return _rules; }
    // A private table's code, its copy button and its links; hidden for a public table.
    QWidget* private_card() const { return _private; }
    QLabel* code_label() const { return _code; }
    QPushButton* copy_code_button() const { return _copy_code; }
    QLabel* links_label() const { return _links; }
    QPushButton* refresh_button() const { return _refresh; }
    QWidget* seat_list() const { return _seats; }
    QLabel* bots_note() const { return _bots_note; }
    QPushButton* ready_button() const { return _ready_button; }
    QPushButton* start_button() const { return _start; }
    QPushButton* leave_button() const { return _leave; }
    QPushButton* invite_button() const { return _invite; }
    // The friends offered for an invitation, one button each; empty until asked for.
    QWidget* friend_list() const { return _friends; }
    QString status_text() const;
    QLabel* connection_banner() const { return _connection; }
    bool ready_flag() const { return _ready; }

    // The confirmation for leaving while ready. No control of this screen opens it.
    void _show_leave_confirm();
    Overlay* leave_confirm() const { return _confirm; }

protected:
    void apply_unit() override;

private:
    // The store's table when it is the one this room is for; empty otherwise.
    services::TableDoc room_table() const;
    void draw();
    void redraw_if_shown();
    void draw_seats(const services::TableDoc& table);
    void refetch();
    void bot(const QString& path, int seat);
    void toggle_ready();
    void start();
    void leave();
    // Shows the friends, or hides them when shown; a name's button invites that friend.
    void toggle_friends();
    void invite(const QString& user_id, const QString& name);
    // Stores the table of a reply and draws, or shows the failure behind `prefix`.
    void take_table_reply(const QJsonObject& result, const char* prefix);
    void set_status(const QString& text);

    ScreenHost& _host;
    OnlineContext& _ctx;
    bool _ready = false;

    QVBoxLayout* _column = nullptr;
    QLabel* _title = nullptr;
    QLabel* _rules = nullptr;
    QFrame* _private = nullptr;
    QLabel* _code = nullptr;
    QPushButton* _copy_code = nullptr;
    QLabel* _links = nullptr;
    QPushButton* _refresh = nullptr;
    QWidget* _seats = nullptr;
    QVBoxLayout* _seats_layout = nullptr;
    QLabel* _bots_note = nullptr;
    QPushButton* _ready_button = nullptr;
    QPushButton* _start = nullptr;
    QPushButton* _leave = nullptr;
    QPushButton* _invite = nullptr;
    QWidget* _friends = nullptr;
    QLabel* _status = nullptr;
    ConnectionBanner* _connection = nullptr;
    QPointer<Overlay> _confirm;
};

} // namespace vorta
