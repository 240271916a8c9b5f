#pragma once
// The lobby: the tables, who is online, the way into a table, a running game, the
// create panel and, for an administrator, the settings card and the table manager.
// It keeps itself current through "lobby:update", a 7.0 s timer and "Yenile", all
// folded into one coalesced refresh; rows are rebuilt only when the list's signature
// changes.

#include "client/app/screen_host.h"
#include "lobby/lobby_rules.h"
#include "online_context.h"
#include "online_style.h"

#include <QJsonArray>
#include <QPointer>
#include <QSet>
#include <memory>
#include <unordered_map>
#include <vector>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace vorta {

class CodePanel;
class ConnectionBanner;
class CreatePanel;
class StatusLine;

class TableList : public OnlinePage, public LeavingScreen {
    Q_OBJECT
public:
    TableList(ScreenHost& host, OnlineContext& ctx, QWidget* parent = nullptr);
    ~TableList() override;

    void leaving() override;

    // For tests and screenshots: the controls as they stand.
    QString status_text() const;
    QPushButton* new_table_button() const { return _new_table; }
    QPushButton* refresh_button() const { return _refresh; }
    QPushButton* admin_button() const { return _admin; }
    QPushButton* history_button() const { return _history; }
    QPushButton* logout_button() const { return _logout; }
    QWidget* table_list() const { return _list; }
    QWidget* presence_panel() const { return _presence_list; }
    QLabel* presence_title() const { return _presence_header; }
    QLabel* banner() const { return _banner; }
    CreatePanel* create_panel() const { return _create; }
    // The invitation shown (its table's id), empty when none waits.
    QString invitation_table() const { return _invite_table; }
    QPushButton* invitation_join_button() const { return _invite_join; }
    QPushButton* invitation_no_button() const { return _invite_no; }
    QPushButton* code_button() const { return _by_code; }
    CodePanel* code_panel() const { return _code; }

    QLabel* connection_banner() const;
    // Shown over the table list while the channel is down.
    QLabel* tables_stale_mark() const { return _tables_stale; }
    // The lists are marked as out of date: the channel is down.
    bool lists_stale() const { return _stale; }

    // Runs one coalesced refresh; the create panel and the settings card use it.
    void refresh();
    // Resets the store for the table, joins its room and opens the waiting room.
    void _open_table(const QString& table_id);
    // What the status line shows, so that each kind goes when it is no longer true: a
    // failed refresh until the next good one, the header when the user record changes.
    enum class StatusKind { header, refresh_failed, other };
    void set_status(const QString& text, StatusKind kind = StatusKind::other);
    // Takes the reply of a table list (and an administrator's settings) into the list:
    // the rows are built again only when the list's signature has changed.
    void show_list(const QJsonObject& tables_reply,
                   const std::optional<services::SettingsRecord>& settings);
    // Stores a running game, joins its room and opens the game screen.
    void enter_game(const QJsonObject& game);
    // Still the screen shown: replies that come later are dropped.
    bool shown() const { return _host.shows(this); }

protected:
    void apply_unit() override;

private:
    void on_event(const QString& name, const QJsonObject& payload);
    void tick();
    // "lobby:join", saying that presence may come as changes.
    void join_lobby();
    // Asks the server for the signed-in user's record and takes it into Auth; a change of
    // the administrator's rights changes the controls and the list.
    void refresh_user();
    void show_admin_controls();
    void on_connection(bool down);
    void mark_stale(bool stale);
    QString presence_header_text() const;
    void check_active_game(std::function<void()> then);
    void run_refresh();
    void refresh_done();
    // `unlisted`: the open tables the server left out of the list.
    void rebuild_list(const QJsonArray& tables, qsizetype unlisted,
                      const std::optional<services::SettingsRecord>& settings);
    struct Row {
        QWidget* frame = nullptr;
        QLabel* name = nullptr;
        QLabel* info = nullptr;
        QString key; // what decides the row's buttons
    };
    Row make_row(const services::TableDoc& table, QWidget* parent);
    QString row_key(const services::TableDoc& table) const;
    QWidget* make_settings_card(const services::SettingsRecord& settings, QWidget* parent);
    void draw_presence();
    // Asks for the invitations waiting and shows the first.
    void check_invitations();
    // Asks for the friends, whom the list of who is online shows first.
    void check_friends();
    void show_notice(const QString& notice);

    void join(const QString& table_id);
    void watch(const QString& table_id);
    void watch_game(const QString& game_id);
    // Takes the game of a watch's reply into the store and opens it: every hand for an
    // administrator's full watch, the public view otherwise. False when the reply holds none.
    bool enter_watch(const QJsonObject& reply, bool full);
    void remove(const QString& table_id);
    void set_limit(int limit);
    void _rejoin();
    void logout();
    bool is_admin() const;
    QString my_id() const;
    // The user's name with the chips; for an administrator, from the first drawn list on,
    // the administrator's line.
    void header_status();

    ScreenHost& _host;
    OnlineContext& _ctx;

    QString _active_gid;
    QString _active_tid;
    lobby::PresenceList _presence; // as last heard; empty at first
    lobby::CoalescedRefresh _refresh_state;
    QString _last_sig = QStringLiteral("?");
    QString _last_presence_sig = QStringLiteral("?");
    lobby::CreateChoices _choices;
    bool _said_goodbye = false;
    StatusKind _status_kind = StatusKind::other;
    bool _stale = false;

    StatusLine* _status = nullptr;
    QPushButton* _new_table = nullptr;
    QPushButton* _refresh = nullptr;
    QPushButton* _admin = nullptr;
    QPushButton* _history = nullptr;
    QPushButton* _standings = nullptr;
    QPushButton* _friends = nullptr;
    QPushButton* _logout = nullptr;
    QLabel* _banner = nullptr;
    QFrame* _invite_card = nullptr;
    QLabel* _invite_text = nullptr;
    QPushButton* _invite_join = nullptr;
    QPushButton* _invite_no = nullptr;
    QString _invite_table;
    QSet<QString> _friend_names;
    ConnectionBanner* _connection = nullptr;
    QLabel* _tables_stale = nullptr;
    QScrollArea* _list_area = nullptr;
    QWidget* _list = nullptr;
    std::unordered_map<QString, Row> _rows; // the rows shown, by table id
    std::vector<QWidget*> _list_extras;     // the return button, the settings card, the empty text
    QLabel* _presence_header = nullptr;
    QFrame* _presence_card = nullptr;
    QScrollArea* _presence_area = nullptr;
    QWidget* _presence_list = nullptr;
    CreatePanel* _create = nullptr;
    QPushButton* _by_code = nullptr;
    CodePanel* _code = nullptr;
    QVBoxLayout* _column = nullptr;

    std::unique_ptr<ClockTimer> _timer;
    std::unique_ptr<ClockTimer> _banner_timer;
};

} // namespace vorta
