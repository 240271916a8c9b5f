/*
 * Shows one table's waiting room and moves the user on when the stored state calls for it. A
 * drawing reads the shared store, first decides whether to go to the lobby or the game, then fills
 * the labels and rebuilds the seat rows from the functions in vorta::waiting. Clicks send
 * requests; table replies go into the store and are drawn from there, while failures go to the
 * status line. Store changes trigger the same drawing, but only while the host shows this screen.
 * Reply handlers make that check too, so a late answer does not act on a room already left.
 */
#include "table/waiting_room.h"

#include "client/common/captions.h"
#include "client/common/utf8.h"
#include "client/services/endpoints.h"
#include "client/services/json_read.h"
#include "client/services/result_record.h"
#include "client/services/table_link.h"
#include "protocol/names.h"
#include "screen_texts.h"
#include "table/waiting_rules.h"
#include "table/waiting_texts.h"
#include "widgets.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorta {
namespace body = protocol::body;

namespace T = waiting_texts;
namespace E = services::endpoints;

namespace {} // namespace

// Widgets are children of this page or of one of its parts, so Qt deletes them with it. The order
// of the addWidget calls, not of creation, sets the order on screen: the invite button is made
// after the leave button but stands above it. Controls that depend on the table start hidden,
// because draw() returns early while there is no table document and would leave them as they are.
Table::Table(ScreenHost& host, OnlineContext& ctx, QWidget* parent)
    : OnlinePage(parent), _host(host), _ctx(ctx) {
    _column = new QVBoxLayout(this);
    _title = make_label(QString(), "title", this, true);
    _title->setAlignment(Qt::AlignCenter);
    _rules = make_label(QString(), "subtitle", this, true);
    _rules->setAlignment(Qt::AlignCenter);
    _private = make_card(this);
    auto* private_layout = new QVBoxLayout(_private);
    auto* code_line = new QHBoxLayout();
    _code = make_label(QString(), "header", _private, true);
    _code->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _copy_code = make_button(u8(T::COPY_CODE), _private, "secondary");
    code_line->addWidget(_code, 1);
    code_line->addWidget(_copy_code);
    private_layout->addLayout(code_line);
    _links = make_label(QString(), "dim", _private, true);
    _links->setTextInteractionFlags(Qt::TextSelectableByMouse);
    private_layout->addWidget(_links);
    _private->hide();
    _refresh = make_button(u8(screen_texts::REFRESH), this, "secondary");
    _seats = new QWidget(this);
    _seats_layout = new QVBoxLayout(_seats);
    _seats_layout->setContentsMargins(0, 0, 0, 0);
    _bots_note = make_label(QString(), "dim", this, true);
    _bots_note->setAlignment(Qt::AlignCenter);
    _bots_note->hide();
    _ready_button = make_button(u8(T::READY), this, "secondary");
    _ready_button->hide(); // the ready toggle exists but is not offered
    _start = make_button(u8(T::START), this);
    _start->hide();
    _leave = make_button(u8(T::LEAVE), this, "danger");
    _invite = make_button(u8(T::INVITE), this, "secondary");
    _friends = new QWidget(this);
    // The layout installs itself on `_friends`, so no pointer is kept; later code reaches it
    // through `_friends->layout()`.
    new QVBoxLayout(_friends);
    _friends->layout()->setContentsMargins(0, 0, 0, 0);
    _friends->hide();
    _status = make_label(QString(), "status", this, true);
    _status->setAlignment(Qt::AlignCenter);

    _connection = new ConnectionBanner(_ctx.net, this);
    _column->addWidget(_connection);
    _column->addWidget(_title);
    _column->addWidget(_rules);
    _column->addWidget(_private);
    _column->addWidget(_refresh);
    _column->addWidget(_seats);
    _column->addWidget(_bots_note);
    _column->addWidget(_ready_button);
    _column->addWidget(_start);
    _column->addWidget(_invite);
    _column->addWidget(_friends);
    _column->addWidget(_leave);
    _column->addWidget(_status);
    _column->addStretch(1);

    connect(_refresh, &QPushButton::clicked, this, &Table::refetch);
    connect(_copy_code, &QPushButton::clicked, this, [this] {
        // Taken from the store at the moment of the click, because the label holds the code
        // wrapped in its caption. An empty code leaves the clipboard as it was.
        const QString code = room_table().code();
        if (code.isEmpty()) return;
        QGuiApplication::clipboard()->setText(code);
        set_status(u8(T::CODE_COPIED));
    });
    connect(_ready_button, &QPushButton::clicked, this, &Table::toggle_ready);
    connect(_start, &QPushButton::clicked, this, &Table::start);
    connect(_leave, &QPushButton::clicked, this, &Table::leave);
    connect(_invite, &QPushButton::clicked, this, &Table::toggle_friends);
    // The slot checks that this screen is shown before drawing. draw() can switch screens, so a
    // hidden room reacting to a store change could pull the user away from another page.
    connect(&_ctx.state, &services::GameState::state_changed, this, &Table::redraw_if_shown);

    // A virtual call made in the base constructor cannot reach this class's override, so the first
    // margins and spacings are set here. Both layouts must exist by now. The drawing that follows
    // picks up whatever the store already holds.
    apply_unit();
    draw();
}

void Table::apply_unit() {
    if (!_column) return;
    const int m = px(40);
    _column->setContentsMargins(m, m, m, m);
    _column->setSpacing(px(20));
    _seats_layout->setSpacing(px(14));
}

QString Table::status_text() const {
    return _status->text();
}

void Table::set_status(const QString& text) {
    _status->setText(text);
}

services::TableDoc Table::room_table() const {
    // The store may still hold the document of a table visited before; until this
    // table's own document arrives there is nothing to show or to act on.
    const services::TableDoc table = _ctx.state.table_doc();
    if (table.is_empty() || table.id() != _ctx.state.current_table_id) return {};
    return table;
}

void Table::redraw_if_shown() {
    if (_host.shows(this)) draw();
}

// The exits come before any label is touched, and a cancelled table wins over a running game. The
// game check relies on the current table id and not on the table document, so the move to the game
// also works before that document has arrived.
void Table::draw() {
    const services::TableDoc table = room_table();
    if (table.status() == QLatin1String(protocol::status::cancelled)) {
        _host.go(ScreenId::TableList);
        return;
    }
    const services::GameDoc game = _ctx.state.game_doc();
    const QString& table_id = _ctx.state.current_table_id;
    // All three conditions are needed: the store may hold a game of another table, and joining
    // needs a game id. The join event is emitted before the switch, with the id from the store.
    if (game.status() == QLatin1String(protocol::status::playing) &&
        !_ctx.state.current_game_id.isEmpty() && game.table() == table_id) {
        _ctx.net.emit_event(
            QLatin1String(protocol::event::game_join),
            {{QLatin1String(protocol::event_key::game_id), _ctx.state.current_game_id}});
        _host.go(ScreenId::Game);
        return;
    }
    // With no document for this room, the previous contents stay on screen.
    if (table.is_empty()) return;
    _title->setText(table.name());
    _rules->setText(waiting::rules_line(table));
    const QString code = table.code();
    _private->setVisible(!code.isEmpty());
    if (!code.isEmpty()) {
        namespace link = services::table_link;
        _code->setText(u8(T::PRIVATE_CODE).arg(code));
        _links->setText(u8(T::LINK_DESKTOP).arg(link::desktop_link(code)) + u'\n' +
                        u8(T::LINK_BROWSER).arg(link::browser_link(_ctx.net.base_url(), code)));
    }
    draw_seats(table);
    // The text alone decides whether the note is visible: an empty one hides the label, so it
    // takes no room in the column.
    _bots_note->setText(waiting::bots_fill_text(table));
    _bots_note->setVisible(!_bots_note->text().isEmpty());
    const QString me = _ctx.me().id();
    _start->setVisible(waiting::shows_start(table, me));
    // A message from an earlier request lasts until the next drawing.
    set_status(waiting::full_table_text(table));
}

// Rebuilds the list from nothing on each drawing, so no card has to be matched with its earlier
// state. Sizes are taken from px() here, which is why new cards follow the current canvas unit.
void Table::draw_seats(const services::TableDoc& table) {
    clear_layout(_seats_layout);
    for (const waiting::SeatRow& row : waiting::seat_rows(table, _ctx.me().id())) {
        // The local flag follows the user's own seat record; when the user holds no seat, it keeps
        // its last value.
        if (row.mine) _ready = row.ready;
        auto* card = make_card(_seats);
        card->setMinimumHeight(px(116)); // rows with and without a button line up
        // Set while the card is new, so the style sheet's property selectors find it when the card
        // is first styled; Qt does not restyle a widget by itself when such a property changes
        // later.
        card->setProperty(online_style::READY, row.ready);
        auto* line = new QHBoxLayout(card);
        line->setContentsMargins(px(20), px(10), px(16), px(10));
        auto* text = make_label(row.text, "seatText", card);
        text->setProperty(online_style::EMPTY_SEAT, row.empty);
        line->addWidget(text, 1);
        // The click handlers copy this number because the row is gone once the loop ends. The
        // table id, in contrast, is read from the store at the click.
        const int seat = row.index;
        switch (row.control) {
        case waiting::SeatControl::add_bot: {
            auto* b = make_button(u8(T::ADD_BOT), card, "secondary");
            connect(b, &QPushButton::clicked, this,
                    [this, seat] { bot(E::table_ai(_ctx.state.current_table_id), seat); });
            line->addWidget(b);
            break;
        }
        case waiting::SeatControl::remove_bot: {
            auto* b = make_button(u8(T::REMOVE_BOT), card, "quiet");
            connect(b, &QPushButton::clicked, this,
                    [this, seat] { bot(E::table_ai_remove(_ctx.state.current_table_id), seat); });
            line->addWidget(b);
            break;
        }
        case waiting::SeatControl::seated_badge:
            line->addWidget(make_label(u8(T::SEATED), "badge", card));
            break;
        case waiting::SeatControl::none:
            break;
        }
        _seats_layout->addWidget(card);
    }
}

// Shared by the bot and ready requests, which differ only in the prefix of their failure message.
// A failure skips the drawing, since draw() sets the status line anew and would wipe the message
// at once.
void Table::take_table_reply(const QJsonObject& result, const char* prefix) {
    if (!_host.shows(this)) return;
    if (services::is_failure(result)) {
        set_status(u8(prefix) + services::failure_text(result));
        return;
    }
    _ctx.state.table = services::json_object(result.value(QLatin1String("table")));
    draw();
}

void Table::refetch() {
    _ctx.net.get_(E::table(_ctx.state.current_table_id), this, [this](const QJsonObject& r) {
        if (!_host.shows(this)) return;
        // A table object in the reply is what counts as success here. A reply with neither a table
        // nor a failure changes nothing, so the stored document is kept.
        if (r.value(QLatin1String("table")).isObject()) {
            _ctx.state.table = r.value(QLatin1String("table")).toObject();
            draw();
        } else if (services::is_failure(r)) {
            set_status(u8(T::REFRESH_FAILED) + services::failure_text(r));
        }
    });
}

// The path decides between adding and removing; the body is the same for both. The button on row
// 2, for example, sends a `seatIndex` of 2.
void Table::bot(const QString& path, int seat) {
    _ctx.net.post(path, {{QStringLiteral("seatIndex"), seat}}, this,
                  [this](const QJsonObject& r) { take_table_reply(r, T::BOT_FAILED); });
}

void Table::toggle_ready() {
    // The request carries the wanted state rather than a bare "toggle": from false, the body says
    // true.
    _ready = !_ready;
    _ctx.net.post(E::table_ready(_ctx.state.current_table_id),
                  {{QLatin1String(body::ready), _ready}}, this,
                  [this](const QJsonObject& r) { take_table_reply(r, T::READY_FAILED); });
}

// Moves to the game straight from the reply, without waiting for a store change to trigger draw().
// The game id has to be stored before the event is emitted, because the event reads it from the
// store.
void Table::start() {
    _ctx.net.post(E::game_start(_ctx.state.current_table_id), this, [this](const QJsonObject& r) {
        if (!_host.shows(this)) return;
        if (services::is_failure(r)) {
            set_status(u8(T::START_FAILED) + services::failure_text(r));
            return;
        }
        const QJsonObject game = services::json_object(r.value(QLatin1String("game")));
        services::GameState& s = _ctx.state;
        s.set_game(game);
        s.current_game_id = services::GameDoc{game}.id();
        _ctx.net.emit_event(QLatin1String(protocol::event::game_join),
                            {{QLatin1String(protocol::event_key::game_id), s.current_game_id}});
        _host.go(ScreenId::Game);
    });
}

void Table::leave() {
    // One copy serves both the request and the event, so they name the same table.
    const QString table_id = _ctx.state.current_table_id;
    // Whatever the server answers, the user is in the lobby.
    _ctx.net.post(E::table_leave(table_id), nullptr, {});
    _ctx.net.emit_event(QLatin1String(protocol::event::table_leave),
                        {{QLatin1String(protocol::event_key::table_id), table_id}});
    _host.go(ScreenId::TableList);
}

// At most one confirmation exists: a previous one is deleted first. `_confirm` is a QPointer and
// turns null when its overlay is destroyed, so the test also holds after a button has closed it.
void Table::_show_leave_confirm() {
    if (_confirm) delete _confirm.data();
    auto* overlay = new Overlay(this);
    _confirm = overlay;
    QVBoxLayout* box = overlay->box_layout();
    const int gap = px(20);
    // The margin is twice the gap: 40 canvas units around the box and 20 between its parts.
    box->setContentsMargins(gap * 2, gap * 2, gap * 2, gap * 2);
    box->setSpacing(gap);
    auto* title = make_label(u8(T::CONFIRM_TITLE), "title", overlay->box(), true);
    title->setAlignment(Qt::AlignCenter);
    auto* text = make_label(u8(T::CONFIRM_TEXT), nullptr, overlay->box(), true);
    text->setAlignment(Qt::AlignCenter);
    auto* buttons = new QHBoxLayout();
    auto* stay = make_button(u8(captions::CANCEL), overlay->box(), "quiet");
    auto* go = make_button(u8(T::CONFIRM_LEAVE), overlay->box(), "danger");
    buttons->addWidget(stay);
    buttons->addWidget(go);
    box->addWidget(title);
    box->addWidget(text);
    box->addLayout(buttons);
    // The clicked button belongs to the overlay, so deletion is put off until control is back in
    // the event loop; hiding makes it vanish at once.
    connect(stay, &QPushButton::clicked, overlay, [overlay] {
        overlay->hide();
        overlay->deleteLater();
    });
    connect(go, &QPushButton::clicked, this, [this, overlay] {
        overlay->hide();
        overlay->deleteLater();
        leave();
    });
    overlay->show();
}

// The list is fetched anew each time it opens and becomes visible only after a successful reply,
// so a failure leaves it closed with a message in the status line.
void Table::toggle_friends() {
    if (_friends->isVisible()) {
        _friends->hide();
        return;
    }
    _ctx.net.get_(E::friends(), this, [this](const QJsonObject& r) {
        if (!_host.shows(this)) return;
        if (services::is_failure(r)) {
            set_status(u8(T::INVITE_FAILED) + services::failure_text(r));
            return;
        }
        // Only direct children are listed, because deleting a widget also deletes its own
        // children; a recursive list would hold pointers already freed. The layout is not a
        // QWidget, so it stays and drops the deleted entries.
        for (QWidget* old : _friends->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            delete old;
        namespace fk = protocol::friend_key;
        const QJsonArray friends = r.value(QLatin1String(fk::friends)).toArray();
        if (friends.isEmpty())
            _friends->layout()->addWidget(make_label(u8(T::NO_FRIENDS), "dim", _friends, true));
        for (const QJsonValue& v : friends) {
            const QString id = v.toObject().value(QLatin1String(fk::user_id)).toString();
            const QString name = v.toObject().value(QLatin1String(fk::name)).toString();
            auto* b = make_button(name, _friends, "quiet");
            connect(b, &QPushButton::clicked, this, [this, id, name] { invite(id, name); });
            _friends->layout()->addWidget(b);
        }
        _friends->show();
    });
}

// The server gets only the user id; the name is for the confirmation text. The list closes on
// success and stays open on failure, so another try needs no new fetch.
void Table::invite(const QString& user_id, const QString& name) {
    _ctx.net.post(E::table_invite(_ctx.state.current_table_id),
                  QJsonObject{{QLatin1String(protocol::friend_key::user_id), user_id}}, this,
                  [this, name](const QJsonObject& r) {
                      if (!_host.shows(this)) return;
                      set_status(services::is_failure(r)
                                     ? u8(T::INVITE_FAILED) + services::failure_text(r)
                                     : u8(T::INVITED).arg(name));
                      if (!services::is_failure(r)) _friends->hide();
                  });
}

} // namespace vorta
