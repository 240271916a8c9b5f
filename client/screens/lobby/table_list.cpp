/*
 * Shows the open tables, who is online and a waiting invitation, and leads from there to a table,
 * a game or another screen. Server events, the repeating timer and the user's own actions all end
 * in refresh(), which folds overlapping asks into one chain of requests. A reply reaches the
 * widgets only when its signature differs from the last one drawn, and rows that still fit are
 * kept. The presence list reads properties of the table rows, so it is drawn again after they
 * change. Every reply handler first checks that this page is still shown, and the shared game
 * state is written before the host changes screens.
 */
#include "lobby/table_list.h"

#include "client/common/captions.h"
#include "client/common/utf8.h"
#include "client/services/endpoints.h"
#include "client/services/json_read.h"
#include "client/services/result_record.h"
#include "friends/friends_texts.h"
#include "history/history_texts.h"
#include "lobby/code_panel.h"
#include "lobby/create_panel.h"
#include "lobby/lobby_texts.h"
#include "protocol/names.h"
#include "screen_texts.h"
#include "widgets.h"

#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <unordered_map>

namespace vorta {
namespace doc = protocol::doc;
namespace body = protocol::body;

namespace T = lobby_texts;
namespace E = services::endpoints;
using services::failure_text;
using services::is_failure;

namespace {

// The period of tick(). Events from the server ask for a refresh in between, so this bounds how
// long a change that was not heard stays unseen.
constexpr double REFRESH_SECONDS = 7.0;
constexpr double NOTICE_SECONDS = 6.0;
// How much of a list shows through while it is out of date.
constexpr double STALE_OPACITY = 0.45;
// More new rows than this are made while the list is hidden.
constexpr int BULK_ROWS = 12;

// The content follows the width of the viewport, so with the horizontal bar off a long line has to
// wrap or shorten; it cannot be scrolled to sideways.
QScrollArea* make_scroll(QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    return area;
}

// The game record of a "mine/active" reply, when there is one.
std::optional<QJsonObject> active_game_of(const QJsonObject& result) {
    // A failed request, a missing "game" and a null "game" all give nullopt, so callers cannot
    // tell "no game" from "no answer" by this result.
    if (is_failure(result)) return std::nullopt;
    const QJsonValue game = result.value(QLatin1String("game"));
    if (!game.isObject()) return std::nullopt;
    return game.toObject();
}

} // namespace

TableList::TableList(ScreenHost& host, OnlineContext& ctx, QWidget* parent)
    : OnlinePage(parent), _host(host), _ctx(ctx) {
    _column = new QVBoxLayout(this);

    _status = new StatusLine(this);
    _column->addWidget(_status);

    // The ways to a table above, the rest below: one row holds too few letters for all.
    auto* to_table = new QHBoxLayout();
    _new_table = make_button(u8(T::NEW_TABLE), this);
    _by_code = make_button(u8(T::JOIN_BY_CODE), this, "secondary");
    to_table->addWidget(_new_table, 1);
    to_table->addWidget(_by_code, 1);
    _column->addLayout(to_table);
    auto* buttons = new QHBoxLayout();
    _refresh = make_button(u8(screen_texts::REFRESH), this, "secondary");
    buttons->addWidget(_refresh, 2);
    // Made for everybody: rights granted while the lobby lives show it.
    _admin = make_button(u8(T::ADMIN), this, "quiet");
    buttons->addWidget(_admin, 2);
    _logout = make_button(u8(captions::EXIT), this, "danger");
    buttons->addWidget(_logout, 2);
    _column->addLayout(buttons);
    // The kept games, the standings and the friends, a row of their own.
    auto* past = new QHBoxLayout();
    _history = make_button(u8(history_texts::OPEN), this, "secondary");
    past->addWidget(_history, 1);
    _standings = make_button(u8(history_texts::STANDINGS), this, "secondary");
    past->addWidget(_standings, 1);
    _friends = make_button(u8(friends_texts::OPEN), this, "secondary");
    past->addWidget(_friends, 1);
    _column->addLayout(past);
    show_admin_controls();

    // The banner reports the state of the channel. Its down_changed signal, connected below,
    // drives mark_stale() and the catching up after a reconnect.
    _connection = new ConnectionBanner(_ctx.net, this);
    _column->addWidget(_connection);
    _banner = make_label(QString(), "banner", this, true);
    _banner->hide();
    _column->addWidget(_banner);

    // One card serves one invitation at a time. _invite_table holds the table it speaks of and is
    // empty while there is none, which both button handlers check before acting.
    _invite_card = make_card(this);
    auto* invite_layout = new QHBoxLayout(_invite_card);
    _invite_text = make_label(QString(), "header", _invite_card, true);
    invite_layout->addWidget(_invite_text, 3);
    _invite_join = make_button(u8(T::JOIN), _invite_card);
    invite_layout->addWidget(_invite_join, 1);
    _invite_no = make_button(u8(T::INVITATION_NO), _invite_card, "secondary");
    invite_layout->addWidget(_invite_no, 1);
    _invite_card->hide();
    _column->addWidget(_invite_card);

    _tables_stale = make_label(u8(T::TABLES_STALE), "dim", this);
    _tables_stale->setAlignment(Qt::AlignCenter);
    _tables_stale->hide();
    _column->addWidget(_tables_stale);

    _list_area = make_scroll(this);
    _list = new QWidget();
    auto* list_layout = new QVBoxLayout(_list);
    list_layout->setContentsMargins(0, 0, px(10), 0);
    list_layout->setSpacing(px(14));
    list_layout->addStretch(1); // rows go in above it
    _list_area->setWidget(_list);
    _column->addWidget(_list_area, 3);

    auto* presence = make_card(this);
    _presence_card = presence;
    auto* presence_layout = new QVBoxLayout(presence);
    _presence_header = make_label(QString(), "header", presence);
    presence_layout->addWidget(_presence_header);
    _presence_area = make_scroll(presence);
    // Only a first filling: draw_presence() puts a whole new widget into the area each time it
    // draws.
    _presence_list = new QWidget();
    new QVBoxLayout(_presence_list);
    _presence_area->setWidget(_presence_list);
    presence_layout->addWidget(_presence_area);
    _column->addWidget(presence, 1);

    // Both panels lie outside the column and stay hidden until their button opens them. They get
    // this page itself.
    _create = new CreatePanel(*this, _choices, _ctx);
    _create->hide();
    _code = new CodePanel(*this, _ctx);
    _code->hide();

    connect(_new_table, &QPushButton::clicked, this, [this] { _create->open(); });
    connect(_refresh, &QPushButton::clicked, this, &TableList::tick);
    connect(_by_code, &QPushButton::clicked, this, [this] { _code->open(); });
    connect(_admin, &QPushButton::clicked, this, [this] { _host.go(ScreenId::Admin); });
    connect(_history, &QPushButton::clicked, this, [this] { _host.go(ScreenId::History); });
    connect(_standings, &QPushButton::clicked, this, [this] { _host.go(ScreenId::Standings); });
    connect(_friends, &QPushButton::clicked, this, [this] { _host.go(ScreenId::Friends); });
    connect(_logout, &QPushButton::clicked, this, &TableList::logout);
    connect(_invite_join, &QPushButton::clicked, this, [this] {
        if (!_invite_table.isEmpty()) join(_invite_table);
    });
    connect(_invite_no, &QPushButton::clicked, this, [this] {
        if (_invite_table.isEmpty()) return;
        // The exchange empties _invite_table before the request leaves, so a second click finds
        // nothing to decline. The reply, good or bad, asks for the waiting invitations again: the
        // next one then takes the card, or the same one returns if the server still lists it.
        _ctx.net.post(E::invitation_decline(std::exchange(_invite_table, QString())), this,
                      [this](const QJsonObject&) {
                          if (_host.shows(this)) check_invitations();
                      });
        _invite_card->hide();
    });
    connect(_connection, &ConnectionBanner::down_changed, this, &TableList::on_connection);

    // Opening.
    header_status();
    if (!_ctx.state.pending_notice.isEmpty())
        show_notice(std::exchange(_ctx.state.pending_notice, QString()));
    // Connected before join_lobby() speaks to the server, so that no event sent in answer can
    // arrive without a listener.
    connect(&_ctx.net, &services::NetworkClient::event_received, this, &TableList::on_event);
    join_lobby();
    _timer = _ctx.clock.start(REFRESH_SECONDS, true, [this] { tick(); });
    draw_presence();
    check_invitations();
    check_friends();
    // The channel may already be down when the page opens, and down_changed tells only of later
    // changes, so the present state is read once here.
    mark_stale(_ctx.net.connection_down());
    // The record of the login may be old: rights granted since show without a new login.
    refresh_user();
    // The game already running at opening is only offered, not entered: the user sees
    // the return button and decides. Asks that come before this first look fold into
    // the refresh that follows it.
    _refresh_state.ask();
    check_active_game([this] {
        _refresh_state.finish();
        refresh();
    });
    // Opened by a private table's link: sit there once, as if the code had been typed.
    if (!_ctx.state.pending_table_code.isEmpty())
        _code->join(std::exchange(_ctx.state.pending_table_code, QString()));
    apply_unit();
}

TableList::~TableList() = default;

// May run twice, as logout() calls it as well as whoever closes the page; the flag lets only the
// first call through, so lobby_leave is sent once. Dropping the timers ends the ticks and the
// hiding of the banner.
void TableList::leaving() {
    if (std::exchange(_said_goodbye, true)) return;
    _timer.reset();
    _banner_timer.reset();
    _ctx.net.emit_event(QLatin1String(protocol::event::lobby_leave));
}

bool TableList::is_admin() const {
    return _ctx.me().is_admin();
}

QString TableList::my_id() const {
    return _ctx.me().id();
}

QString TableList::status_text() const {
    return _status->full_text();
}

QLabel* TableList::connection_banner() const {
    return _connection;
}

// The kind is kept beside the text so that later code knows what it may overwrite: refresh_user()
// rewrites only a header line, and a good refresh clears only a refresh failure.
void TableList::set_status(const QString& text, StatusKind kind) {
    _status->set_full_text(text);
    _status_kind = kind;
}

void TableList::header_status() {
    const services::UserRecord me = _ctx.me();
    // The ADMIN line, which leaves out the chips, also waits for _last_sig to be something other
    // than "?". show_list() stores the new signature before it calls rebuild_list(), which calls
    // this again when it has settings, so the line can change at that moment.
    const bool admin_line = me.is_admin() && _last_sig != QLatin1String("?");
    set_status(admin_line ? u8(T::STATUS_ADMIN).arg(me.username(), u8(screen_texts::BUILD_MARK))
                          : u8(T::STATUS_USER)
                                .arg(me.username(), QString::number(me.chips()),
                                     u8(screen_texts::BUILD_MARK)),
               StatusKind::header);
}

void TableList::show_admin_controls() {
    _admin->setVisible(is_admin());
}

void TableList::refresh_user() {
    _ctx.net.get_(E::auth_me(), this, [this](const QJsonObject& r) {
        // A failure changes nothing: the record of the login stays.
        if (!_host.shows(this) || is_failure(r)) return;
        // Read before the new record is stored, because is_admin() looks at the current record and
        // would otherwise compare the new rights with themselves.
        const bool was_admin = is_admin();
        if (!_ctx.auth.refresh_user(services::json_object(r.value(QLatin1String("user"))))) return;
        show_admin_controls();
        // A message such as a failed join stays on the line; only a header is written anew, with
        // the fresh name, chips and rights.
        if (_status_kind == StatusKind::header) header_status();
        // An administrator's list is another request, with other rows and the settings card.
        if (is_admin() != was_admin) refresh();
    });
}

// Going down only marks the lists and keeps their content. Coming back clears the mark at once,
// before the answers to the new requests have arrived.
void TableList::on_connection(bool down) {
    if (!_host.shows(this)) return;
    mark_stale(down);
    if (down) return;
    // Whatever changed while the channel was gone was not heard: ask again.
    refresh_user();
    tick();
}

// Can be called repeatedly with the same value. A graphics effect belongs to one widget, so each
// list gets its own, and Qt deletes the old effect when another or a null one is set. The lists
// are only dimmed, not disabled, so their buttons still work.
void TableList::mark_stale(bool stale) {
    _stale = stale;
    _tables_stale->setVisible(stale);
    for (QWidget* list :
         {static_cast<QWidget*>(_list_area), static_cast<QWidget*>(_presence_card)}) {
        if (!stale) {
            list->setGraphicsEffect(nullptr);
            continue;
        }
        auto* dim = new QGraphicsOpacityEffect(list);
        dim->setOpacity(STALE_OPACITY);
        list->setGraphicsEffect(dim);
    }
    // The header is written directly because draw_presence() would stop at its signature, which is
    // made from _presence alone and does not know about _stale.
    _presence_header->setText(presence_header_text());
}

QString TableList::presence_header_text() const {
    QString header = u8(T::PRESENCE_HEADER).arg(_presence.total);
    if (_stale) header += u8(T::PRESENCE_STALE);
    return header;
}

// Sets the outer column only; the inner layouts take their px() values when they are built. Does
// nothing while there is no column yet.
void TableList::apply_unit() {
    if (!_column) return;
    const int m = px(28);
    _column->setContentsMargins(m, m, m, m);
    _column->setSpacing(px(18));
}

// The events differ in what they carry here. invitation_new and lobby_update are only signals, and
// the data is then fetched; presence_update replaces the whole held list, and presence_change
// edits it in place. Presence is therefore drawn without a request.
void TableList::on_event(const QString& name, const QJsonObject& payload) {
    if (!_host.shows(this)) return;
    if (name == QLatin1String(protocol::event::invitation_new)) {
        check_invitations();
        return;
    }
    if (name == QLatin1String(protocol::event::lobby_update)) {
        refresh();
    } else if (name == QLatin1String(protocol::event::presence_update)) {
        _presence = lobby::presence_list(payload);
        draw_presence();
    } else if (name == QLatin1String(protocol::event::presence_change)) {
        lobby::apply_presence_change(_presence, payload);
        draw_presence();
    }
}

void TableList::join_lobby() {
    // Presence then comes as changes to the list this screen holds.
    _ctx.net.emit_event(QLatin1String(protocol::event::lobby_join),
                        QJsonObject{{QLatin1String(protocol::event_key::presence_changes), true}});
}

// Serves the timer, the refresh button and a reconnect. lobby_join is sent again each time, so a
// channel that was lost and came back is asked for presence anew.
void TableList::tick() {
    join_lobby();
    refresh();
    // Heard at once from this server process; one written at another comes with the tick.
    check_invitations();
    check_friends();
}

void TableList::check_friends() {
    _ctx.net.get_(E::friends(), this, [this](const QJsonObject& r) {
        if (!_host.shows(this) || is_failure(r)) return;
        QSet<QString> names;
        for (const QJsonValue& v : r.value(QLatin1String(protocol::friend_key::friends)).toArray())
            names.insert(v.toObject().value(QLatin1String(protocol::friend_key::name)).toString());
        // An unchanged set ends here and spares the redraw. When it did change, the signature is
        // set to "?" because it covers only _presence: with the same people online,
        // draw_presence() would otherwise keep the old grouping.
        if (names == _friend_names) return;
        _friend_names = std::move(names);
        _last_presence_sig = QStringLiteral("?");
        draw_presence();
    });
}

// Shows only the first waiting invitation; the others get their turn when a later check no longer
// lists it. A failed request leaves the card as it is, while an empty list hides it and clears the
// table it pointed to.
void TableList::check_invitations() {
    _ctx.net.get_(E::invitations(), this, [this](const QJsonObject& r) {
        if (!_host.shows(this) || is_failure(r)) return;
        const QJsonArray waiting =
            r.value(QLatin1String(protocol::friend_key::invitations)).toArray();
        if (waiting.isEmpty()) {
            _invite_table.clear();
            _invite_card->hide();
            return;
        }
        namespace fk = protocol::friend_key;
        const QJsonObject first = waiting.first().toObject();
        _invite_table = first.value(QLatin1String(fk::table_id)).toString();
        _invite_text->setText(u8(T::INVITATION)
                                  .arg(first.value(QLatin1String(fk::from_name)).toString(),
                                       first.value(QLatin1String(fk::table_name)).toString()));
        _invite_card->show();
    });
}

// Looks up the user's running game, stores it in _active_gid, _active_tid and the shared state,
// then calls `then`. If the page is no longer shown, `then` is not called and the chain ends
// there. _active_tid keeps its old value when no game is found; _active_gid is the one that tells
// whether there is one.
void TableList::check_active_game(std::function<void()> then) {
    _ctx.net.get_(E::games_mine_active(), this,
                  [this, then = std::move(then)](const QJsonObject& r) {
                      if (!_host.shows(this)) return;
                      if (const auto game = active_game_of(r)) {
                          const services::GameDoc doc{*game};
                          _active_gid = doc.id();
                          _active_tid = doc.table();
                          _ctx.state.set_game(*game);
                      } else {
                          _active_gid.clear();
                      }
                      then();
                  });
}

// Any number of calls may overlap. ask() lets one through to run; those made during the run are
// remembered, and finish() reports them in refresh_done(), which starts one more run. Ten lobby
// updates during one slow request thus cost one further run, not ten.
void TableList::refresh() {
    if (_refresh_state.ask()) run_refresh();
}

void TableList::refresh_done() {
    if (_refresh_state.finish() && _host.shows(this)) refresh();
}

// A chain of requests: the active game, then the tables, then for an administrator the settings.
// Each way out on a shown page must end the run through finish() or refresh_done(), or later calls
// of refresh() would only be noted and never carried out.
void TableList::run_refresh() {
    // Tells a game that has just started from one already known. With "" before and "g1" now, the
    // user is taken into the game; with "g1" before and after, the list is drawn with the return
    // button. The constructor's first look fills _active_gid outside this method, so a game found
    // at opening counts as known.
    const QString previous = _active_gid;
    check_active_game([this, previous] {
        if (previous.isEmpty() && !_active_gid.isEmpty()) {
            // A game has started since the last look: the user belongs there.
            _refresh_state.finish();
            _rejoin();
            return;
        }
        // Fixed for the whole run, so the reply is read as the kind of list that was asked for
        // even if the rights change meanwhile. refresh_user() asks for another run in that case.
        const bool admin = is_admin();
        _ctx.net.get_(
            admin ? E::admin_tables(false) : E::tables(), this,
            [this, admin](const QJsonObject& r) {
                if (!_host.shows(this)) return;
                if (is_failure(r)) {
                    set_status(u8(T::REFRESH_FAILED) + failure_text(r), StatusKind::refresh_failed);
                    refresh_done();
                    return;
                }
                // A good refresh ends the failure it reported before.
                if (_status_kind == StatusKind::refresh_failed) header_status();
                if (!admin) {
                    show_list(r, std::nullopt);
                    refresh_done();
                    return;
                }
                // The tables are held in the lambda until the settings arrive, so the list and its
                // settings card are drawn together.
                _ctx.net.get_(E::admin_settings(), this, [this, r](const QJsonObject& settings) {
                    if (!_host.shows(this)) return;
                    // A failed settings request reads as a record without its keys.
                    show_list(r, services::SettingsRecord{settings});
                    refresh_done();
                });
            });
    });
}

void TableList::show_list(const QJsonObject& tables_reply,
                          const std::optional<services::SettingsRecord>& settings) {
    const QJsonArray tables = services::json_array(tables_reply.value(QLatin1String(body::tables)));
    // A server with more open tables than it lists says how many there are.
    const qsizetype total = tables_reply.value(QLatin1String(body::total)).toInteger(tables.size());
    const qsizetype unlisted = std::max<qsizetype>(0, total - tables.size());
    QString sig = lobby::list_signature(_active_gid, settings, tables, my_id());
    // The signature function is not given the total, so the count is added here: going from 120 to
    // 121 unlisted tables gives "+121" and redraws the line under the list.
    if (unlisted > 0) sig += QStringLiteral("+%1").arg(unlisted);
    if (sig == _last_sig) return;
    _last_sig = std::move(sig);
    rebuild_list(tables, unlisted, settings);
    // The friends' buttons follow the rows of their tables.
    _last_presence_sig = QStringLiteral("?");
    draw_presence();
}

void TableList::rebuild_list(const QJsonArray& tables, qsizetype unlisted,
                             const std::optional<services::SettingsRecord>& settings) {
    // The list is edited, not built again: rows whose table still shows the same
    // status, seats and buttons stay where they are and only get their texts again,
    // and only new or changed rows are made. A lobby update mostly touches one table,
    // while making and styling 500 rows of widgets takes a large part of a second.
    auto* layout = static_cast<QVBoxLayout*>(_list->layout());
    // Many new rows go in while the list is hidden: a row shown in a shown list lays
    // the whole list out again, once per row.
    int to_make = 0;
    for (const QJsonValue& t : tables) {
        const services::TableDoc table{services::json_object(t)};
        // A first pass only counts the rows to be made, by the same test as the loop below: an
        // unknown id or a changed key. Twelve such rows still go into the shown list; thirteen
        // hide it first.
        const auto old = _rows.find(table.id());
        if (old == _rows.end() || old->second.key != row_key(table)) ++to_make;
    }
    const bool bulk = to_make > BULK_ROWS && _list->isVisible();
    if (bulk) _list->hide();
    // Deletion waits for the event loop, so the widget is taken out of the layout and hidden at
    // once; otherwise it would stay on the screen in its old place until then.
    const auto drop = [layout](QWidget* w) {
        layout->removeWidget(w);
        w->hide();
        w->deleteLater();
    };
    // The extras are made anew on each call. The exchange leaves the member empty first, so that
    // extra() can fill it while the old ones are dropped.
    for (QWidget* w : std::exchange(_list_extras, {}))
        drop(w);
    // The layout slot for the next widget. Everything before it is final; old rows not yet dealt
    // with are pushed behind it, still above the stretch at the end.
    int index = 0;
    auto extra = [&](QWidget* w) {
        _list_extras.push_back(w);
        layout->insertWidget(index++, w);
    };
    if (!_active_gid.isEmpty()) {
        auto* back = make_button(u8(T::RETURN_TO_GAME), _list, "secondary");
        back->setObjectName(QStringLiteral("returnToGame"));
        connect(back, &QPushButton::clicked, this, &TableList::_rejoin);
        extra(back);
    }
    if (settings) {
        header_status();
        extra(make_settings_card(*settings, _list));
    }
    if (tables.isEmpty()) {
        auto* empty = make_label(u8(T::NO_TABLES), "empty", _list, true);
        empty->setAlignment(Qt::AlignCenter);
        extra(empty);
    }
    // Rows still wanted move from _rows into this map, so what is left in _rows after the loop is
    // exactly what has to go, including rows replaced because their key changed.
    std::unordered_map<QString, Row> shown;
    shown.reserve(size_t(tables.size()));
    for (const QJsonValue& t : tables) {
        const services::TableDoc table{services::json_object(t)};
        const QString id = table.id();
        const QString key = row_key(table);
        const bool repeated = shown.count(id) > 0; // a second row with the same id
        Row row;
        // A repeated id must not take an old row: the map holds one row for each id, so the repeat
        // always gets a new row and is kept among the extras, where the next call drops it.
        auto old = repeated ? _rows.end() : _rows.find(id);
        if (old != _rows.end() && old->second.key == key) {
            // Copied before the erase, which destroys the map entry. The copy holds pointers, so
            // the widgets themselves stay as they are.
            row = old->second;
            _rows.erase(old);
            row.name->setText(table.name());
            row.info->setText(lobby::row_info(table, is_admin()));
        } else {
            row = make_row(table, _list);
            row.key = key;
        }
        // A row already in its place is not touched. With A, B, C shown and A, C wanted, and
        // nothing above them, A stays at 0, C is found at 2 and moved to 1, and B is dropped after
        // the loop. A new row is not in the layout yet, gives -1 and is inserted.
        if (layout->indexOf(row.frame) != index) {
            layout->removeWidget(row.frame);
            layout->insertWidget(index, row.frame);
        }
        ++index;
        if (repeated)
            _list_extras.push_back(row.frame);
        else
            shown.emplace(id, row);
    }
    for (auto& [id, gone] : _rows)
        drop(gone.frame);
    _rows = std::move(shown);
    if (unlisted > 0) {
        // Comes after the old rows are gone, so it stands directly under the last table. With 500
        // listed and 120 unlisted the two numbers are 620 and 500.
        auto* more = make_label(u8(T::MORE_TABLES).arg(tables.size() + unlisted).arg(tables.size()),
                                "empty", _list, true);
        more->setObjectName(QStringLiteral("moreTables"));
        more->setAlignment(Qt::AlignCenter);
        extra(more);
    }
    if (bulk) _list->show();
}

// Decides whether rebuild_list() may keep a row: the status, the number of seats and the buttons
// offered. A third seat turns "|2|" into "|3|", and the row is made again. The name and the info
// line are left out because kept rows get those texts again anyway. Since the buttons depend on
// the user's rights, gaining or losing them can change the key too.
QString TableList::row_key(const services::TableDoc& table) const {
    const lobby::RowButtons b = lobby::row_buttons(table, my_id(), is_admin());
    return QStringLiteral("%1|%2|%3%4%5")
        .arg(table.status())
        .arg(table.seats().size())
        .arg(int(b.main))
        .arg(int(b.watch))
        .arg(int(b.remove));
}

// Builds the frame and returns pointers to it and its two labels, so that rebuild_list() can later
// change the texts without making the row again. The key is left for the caller to set.
TableList::Row TableList::make_row(const services::TableDoc& table, QWidget* parent) {
    auto* row = make_card(parent);
    row->setMinimumHeight(px(124)); // rows with and without buttons line up
    // This property and the two below are how draw_presence() learns, from the frame alone, which
    // table a row stands for and which ways in it offers.
    row->setProperty("tableId", table.id());
    auto* grid = new QGridLayout(row);
    grid->setContentsMargins(px(20), px(12), px(16), px(12));
    grid->setHorizontalSpacing(px(12));
    grid->setVerticalSpacing(px(2));
    auto* name = make_label(table.name(), "rowTitle", row);
    auto* info = make_label(lobby::row_info(table, is_admin()), "rowInfo", row);
    grid->addWidget(name, 0, 0);
    grid->addWidget(info, 1, 0);
    grid->setColumnStretch(0, 1);

    const lobby::RowButtons b = lobby::row_buttons(table, my_id(), is_admin());
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(px(10));
    // The click handlers outlive `table`, so they carry their own copy of the id.
    const QString id = table.id();
    row->setProperty("joinable", b.main == lobby::MainButton::join);
    row->setProperty("watchable", b.watch);
    if (b.main == lobby::MainButton::enter) {
        auto* enter = make_button(u8(T::ENTER), row);
        connect(enter, &QPushButton::clicked, this, [this, id] { _open_table(id); });
        buttons->addWidget(enter);
    } else if (b.main == lobby::MainButton::join) {
        auto* join_button = make_button(u8(T::JOIN), row, "secondary");
        connect(join_button, &QPushButton::clicked, this, [this, id] { join(id); });
        buttons->addWidget(join_button);
    }
    if (b.watch) {
        auto* watch_button = make_button(u8(is_admin() ? T::WATCH : T::WATCH_GAME), row, "quiet");
        const QString game = table.current_game();
        connect(watch_button, &QPushButton::clicked, this, [this, id, game] {
            // The rights are asked again at the click: an administrator goes by the table's id,
            // anybody else by the id of the game.
            if (is_admin())
                watch(id);
            else
                watch_game(game);
        });
        buttons->addWidget(watch_button);
    }
    if (b.remove) {
        auto* remove_button = make_button(u8(T::DELETE), row, "danger");
        connect(remove_button, &QPushButton::clicked, this, [this, id] { remove(id); });
        buttons->addWidget(remove_button);
    }
    grid->addLayout(buttons, 0, 1, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    Row out;
    out.frame = row;
    out.name = name;
    out.info = info;
    return out;
}

QWidget* TableList::make_settings_card(const services::SettingsRecord& settings, QWidget* parent) {
    auto* card = make_card(parent);
    card->setProperty("settingsCard", true);
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(px(20), px(12), px(20), px(12));
    layout->addWidget(make_label(lobby::limit_line(settings), "header", card, true));
    auto* row = new QHBoxLayout();
    // The choice equal to the current limit is marked as chosen; if the limit is none of the
    // choices, no button is. A click leads through set_limit() to a refresh, and a changed setting
    // brings a new card with the mark moved.
    const int current = lobby::card_limit(settings);
    for (int limit : lobby::LIMIT_CHOICES) {
        auto* b = make_button(QString::number(limit), card, "option");
        b->setProperty(online_style::CHOSEN, limit == current);
        connect(b, &QPushButton::clicked, this, [this, limit] { set_limit(limit); });
        row->addWidget(b);
    }
    layout->addLayout(row);
    return card;
}

// Builds the whole list anew, unlike rebuild_list(), but only when the signature differs. The
// signature covers _presence alone, so whoever changes the friends or the table rows must first
// set _last_presence_sig to "?" to get a redraw.
void TableList::draw_presence() {
    QString sig = lobby::presence_signature(_presence);
    if (sig == _last_presence_sig) return;
    _last_presence_sig = std::move(sig);
    _presence_header->setText(presence_header_text());
    auto* list = new QWidget();
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(px(4));
    if (_presence.users.isEmpty()) {
        layout->addWidget(make_label(u8(T::PRESENCE_NOBODY), "dim", list));
    } else {
        // Friends first, with the way to their table where the list offers one.
        const auto line_of = [&](const services::PresenceRecord& record, bool buttons) {
            const lobby::PresenceLine line = lobby::presence_line(record);
            auto* label = make_label(line.text, nullptr, list, true);
            label->setProperty(online_style::WHERE, line.at);
            QWidget* row_frame = nullptr;
            if (buttons && (line.at == u"table" || line.at == u"game"))
                for (const auto& [id, row] : _rows)
                    if (row.name->text() == record.table_name()) row_frame = row.frame;
            // Joining is offered only for a friend at a table that is not in a game, and only if
            // the table's own row offers it as well.
            const bool join_there =
                row_frame && line.at == u"table" && row_frame->property("joinable").toBool();
            const bool watch_there = row_frame && row_frame->property("watchable").toBool();
            if (!join_there && !watch_there) {
                layout->addWidget(label);
                return;
            }
            auto* line_row = new QHBoxLayout();
            line_row->addWidget(label, 1);
            const QString id = row_frame->property("tableId").toString();
            if (join_there) {
                auto* b = make_button(u8(T::JOIN), list, "secondary");
                connect(b, &QPushButton::clicked, this, [this, id] { join(id); });
                line_row->addWidget(b);
            }
            if (watch_there) {
                auto* b = make_button(u8(T::WATCH_FRIEND), list, "quiet");
                connect(b, &QPushButton::clicked, this, [this, id] { watch(id); });
                line_row->addWidget(b);
            }
            layout->addLayout(line_row);
        };
        std::vector<services::PresenceRecord> others;
        bool friends_shown = false;
        // One pass writes the friends at once and sets the others aside, keeping the order of each
        // group. With A, friend F and B online the list reads: friends' heading, F, others'
        // heading, A, B. With no friend online both headings are left out.
        for (const QJsonValue& v : std::as_const(_presence.users)) {
            const services::PresenceRecord record{services::json_object(v)};
            if (!_friend_names.contains(record.username())) {
                others.push_back(record);
                continue;
            }
            if (!std::exchange(friends_shown, true))
                layout->addWidget(make_label(u8(T::FRIENDS_ONLINE), "header", list));
            line_of(record, true);
        }
        if (friends_shown && !others.empty())
            layout->addWidget(make_label(u8(T::OTHERS_ONLINE), "header", list));
        for (const services::PresenceRecord& record : others)
            line_of(record, false);
    }
    layout->addStretch(1);
    // The scroll area takes ownership of the new widget and deletes the one it held, so no pointer
    // into the old list may be used after this.
    _presence_area->setWidget(list);
    _presence_list = list;
}

// A later notice replaces both the text and the timer of an earlier one.
void TableList::show_notice(const QString& notice) {
    _banner->setText(u8(T::NOTICE).arg(notice));
    _banner->show();
    _banner_timer = _ctx.clock.start(NOTICE_SECONDS, false, [this] {
        _banner->hide();
        _banner_timer.reset();
    });
}

// Clears what a former game or watch left in the shared state before naming the table, so that the
// table screen does not start with an old game or a watcher's flags.
void TableList::_open_table(const QString& table_id) {
    services::GameState& s = _ctx.state;
    s.clear_game();
    s.current_game_id.clear();
    s.admin_watch = false;
    s.watching = false;
    s.current_table_id = table_id;
    _ctx.net.emit_event(QLatin1String(protocol::event::table_join),
                        {{QLatin1String(protocol::event_key::table_id), table_id}});
    _host.go(ScreenId::Table);
}

// Needs _active_gid to be set. The game record itself is not stored here, because
// check_active_game() has already put it into the state when it found the game.
void TableList::_rejoin() {
    services::GameState& s = _ctx.state;
    s.current_game_id = _active_gid;
    s.current_table_id = _active_tid;
    s.admin_watch = false;
    s.watching = false;
    _ctx.net.emit_event(QLatin1String(protocol::event::game_join),
                        {{QLatin1String(protocol::event_key::game_id), _active_gid}});
    _host.go(ScreenId::Game);
}

// Like _rejoin(), but for a game the caller brings along, so the record is stored here too and the
// id is read from it.
void TableList::enter_game(const QJsonObject& game) {
    services::GameState& s = _ctx.state;
    s.set_game(game);
    s.current_game_id = services::GameDoc{game}.id();
    s.admin_watch = false;
    s.watching = false;
    _ctx.net.emit_event(QLatin1String(protocol::event::game_join),
                        {{QLatin1String(protocol::event_key::game_id), s.current_game_id}});
    _host.go(ScreenId::Game);
}

void TableList::join(const QString& table_id) {
    _ctx.net.post(E::table_join(table_id), this, [this, table_id](const QJsonObject& r) {
        if (!_host.shows(this)) return;
        if (is_failure(r)) {
            set_status(u8(T::JOIN_FAILED) + failure_text(r));
            return;
        }
        _open_table(table_id);
    });
}

// Stores the game of a watch reply and sets exactly one of the two flags: admin_watch for the full
// view, watching for the public one. Without a game it reports so on the status line, leaves the
// state as it was and returns false, and the callers then stay in the lobby.
bool TableList::enter_watch(const QJsonObject& reply, bool full) {
    const auto game = active_game_of(reply);
    if (!game) {
        set_status(u8(T::NOTHING_TO_WATCH));
        return false;
    }
    services::GameState& s = _ctx.state;
    s.set_game(*game);
    s.current_game_id = services::GameDoc{*game}.id();
    s.admin_watch = full;
    s.watching = !full;
    return true;
}

void TableList::watch(const QString& table_id) {
    _ctx.net.get_(E::admin_table_game(table_id), this, [this](const QJsonObject& r) {
        if (!_host.shows(this) || !enter_watch(r, true)) return;
        _host.go(ScreenId::Game);
    });
}

void TableList::watch_game(const QString& game_id) {
    _ctx.net.get_(E::game_watch(game_id), this, [this](const QJsonObject& r) {
        if (!_host.shows(this) || !enter_watch(r, false)) return;
        // The state then comes as it changes, as to the players.
        _ctx.net.emit_event(
            QLatin1String(protocol::event::game_watch),
            {{QLatin1String(protocol::event_key::game_id), _ctx.state.current_game_id}});
        _host.go(ScreenId::Game);
    });
}

// The list is asked for again after a failure too, so the rows show what the server holds and not
// what the click intended.
void TableList::remove(const QString& table_id) {
    set_status(u8(T::DELETING));
    _ctx.net.del_(E::admin_table(table_id), this, [this](const QJsonObject& r) {
        if (!_host.shows(this)) return;
        set_status(is_failure(r) ? u8(T::DELETE_FAILED) + failure_text(r) : u8(T::DELETED));
        refresh();
    });
}

void TableList::set_limit(int limit) {
    // The value is clamped before it is sent. The refresh follows either outcome, so the card
    // keeps showing the server's limit when the change was refused.
    _ctx.net.put_(E::admin_settings(),
                  {{QLatin1String(doc::max_open_tables), lobby::clamp_limit(limit)}}, this,
                  [this](const QJsonObject& r) {
                      if (!_host.shows(this)) return;
                      if (is_failure(r)) set_status(u8(T::LIMIT_FAILED) + failure_text(r));
                      refresh();
                  });
}

// The order matters: leaving() sends lobby_leave and so has to come while the socket is still
// connected. The login is dropped next, and the change of screen comes last.
void TableList::logout() {
    leaving();
    _ctx.net.disconnect_socket();
    _ctx.auth.logout();
    _host.go(ScreenId::Login);
}

} // namespace vorta
