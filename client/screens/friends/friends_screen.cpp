/*
 * Shows the user's friend lists and sends the changes made to them. The server's answer is the
 * only source of the lists: reload fetches them and draw rebuilds every card, while send_request
 * and change post an action and then call reload. Nothing is edited locally, so a row moves
 * between sections only once a fresh answer has come. The status line is shared by all these
 * paths, and reload takes care not to wipe a message another one has just set.
 */
#include "friends/friends_screen.h"

#include "client/services/endpoints.h"
#include "client/services/result_record.h"
#include "friends/friends_texts.h"
#include "protocol/names.h"
#include "widgets.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vorta {

namespace T = friends_texts;
namespace E = services::endpoints;
namespace fk = protocol::friend_key;

namespace {
QString u8(const char* s) {
    return QString::fromUtf8(s);
}
} // namespace

// The first reload comes last, since its reply writes to _status and fills _lists_layout. Pressing
// Enter in the name field does the same as the send button.
FriendsScreen::FriendsScreen(ScreenHost& host, OnlineContext& ctx, QWidget* parent)
    : OnlinePage(parent), _host(host), _ctx(ctx) {
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    top->addWidget(make_label(u8(T::OPEN), "title", this), 3);
    auto* back = make_button(u8(T::BACK), this, "secondary");
    top->addWidget(back, 2);
    column->addLayout(top);
    _status = new StatusLine(this);
    column->addWidget(_status);

    auto* ask = new QHBoxLayout();
    _name = new QLineEdit(this);
    _name->setPlaceholderText(u8(T::NAME_HINT));
    ask->addWidget(_name, 3);
    _send = make_button(u8(T::SEND), this);
    ask->addWidget(_send, 2);
    column->addLayout(ask);

    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFrameShape(QFrame::NoFrame);
    // This widget and its layout live as long as the screen; draw empties and refills them rather
    // than replacing them.
    _lists = new QWidget();
    _lists_layout = new QVBoxLayout(_lists);
    _lists_layout->setContentsMargins(0, 0, px(10), 0);
    area->setWidget(_lists);
    column->addWidget(area, 1);

    connect(back, &QPushButton::clicked, this, [this] { _host.go(ScreenId::TableList); });
    connect(_send, &QPushButton::clicked, this, &FriendsScreen::send_request);
    connect(_name, &QLineEdit::returnPressed, this, &FriendsScreen::send_request);
    _status->set_full_text(u8(T::LOADING));
    reload();
}

FriendsScreen::~FriendsScreen() = default;

QString FriendsScreen::status_text() const {
    return _status->full_text();
}

// _drawn falls at once and rises only at the end of draw, so it stays false while a request is out
// and after a failed one. The old rows remain visible in both cases.
void FriendsScreen::reload() {
    _drawn = false;
    _ctx.net.get_(E::friends(), this, [this](const QJsonObject& r) {
        if (!_host.shows(this)) return;
        if (services::is_failure(r)) {
            _status->set_full_text(u8(T::FAILED) + services::failure_text(r));
            return;
        }
        // Only the loading text is cleared. A "request sent" or failure message set just before
        // the reload stays readable.
        if (_status->full_text() == u8(T::LOADING)) _status->set_full_text(QString());
        draw(r);
    });
}

// Expects the server's object with one array per section, keyed by the friend_key names.
void FriendsScreen::draw(const QJsonObject& lists) {
    // takeAt hands over the layout item but not its widget, so both are deleted. The closing
    // stretch has no widget, and deleting null does nothing.
    while (QLayoutItem* item = _lists_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // One button of a row: its caption, style role and HTTP method, and a function that makes the
    // request path from a user id.
    struct Action {
        const char* text;
        const char* role;
        QString method;
        std::function<QString(const QString&)> path;
    };
    // Draws one card with a heading and a row for each person. It captures by reference, which
    // holds because it is called only inside draw.
    const auto section = [&](const char* title, const char* key,
                             const std::vector<Action>& actions) {
        auto* card = make_card(_lists);
        auto* layout = new QVBoxLayout(card);
        layout->addWidget(make_label(u8(title), "header", card));
        // A missing key or a value that is no array gives an empty array, so the card shows the
        // dash.
        const QJsonArray people = lists.value(QLatin1String(key)).toArray();
        if (people.isEmpty()) layout->addWidget(make_label(u8(T::NONE), "dim", card));
        for (const QJsonValue& v : people) {
            const QString id = v.toObject().value(QLatin1String(fk::user_id)).toString();
            auto* row = new QHBoxLayout();
            row->addWidget(make_label(v.toObject().value(QLatin1String(fk::name)).toString(),
                                      "rowTitle", card),
                           3);
            for (const Action& a : actions) {
                auto* b = make_button(u8(a.text), card, a.role);
                b->setProperty("userId", id);
                connect(b, &QPushButton::clicked, this,
                        [this, method = a.method, path = a.path(id)] { change(method, path); });
                row->addWidget(b, 2);
            }
            layout->addLayout(row);
        }
        _lists_layout->addWidget(card);
    };
    const QString post = QStringLiteral("POST");
    const QString del = QStringLiteral("DELETE");
    // Accepting and declining use the same method and the same endpoint function; only the flag
    // differs.
    section(
        T::REQUESTS_IN, fk::requests_in,
        {{T::ACCEPT, nullptr, post, [](const QString& id) { return E::friend_answer(id, true); }},
         {T::DECLINE, "secondary", post,
          [](const QString& id) { return E::friend_answer(id, false); }}});
    section(T::FRIENDS, fk::friends,
            {{T::REMOVE, "secondary", del, [](const QString& id) { return E::friend_of(id); }},
             {T::BLOCK, "danger", post, [](const QString& id) { return E::friend_block(id); }}});
    // No actions are given, so requests already sent are listed by name alone.
    section(T::REQUESTS_OUT, fk::requests_out, {});
    // Unblocking uses the same path function as blocking, with DELETE in place of POST.
    section(T::BLOCKED, fk::blocked, {{T::UNBLOCK, "secondary", del, [](const QString& id) {
                                           return E::friend_block(id);
                                       }}});
    _lists_layout->addStretch(1);
    _drawn = true;
}

// Surrounding spaces are dropped, and a name of spaces alone sends nothing. After a failure the
// typed name stays in the field, ready to be corrected.
void FriendsScreen::send_request() {
    const QString name = _name->text().trimmed();
    if (name.isEmpty()) return;
    _ctx.net.post(E::friend_requests(),
                  QJsonObject{{QLatin1String(protocol::body::username), name}}, this,
                  [this, name](const QJsonObject& r) {
                      if (!_host.shows(this)) return;
                      if (services::is_failure(r)) {
                          _status->set_full_text(u8(T::FAILED) + services::failure_text(r));
                          return;
                      }
                      // The reply may say that the two are friends already rather than that a
                      // request is waiting, so the message follows the returned state.
                      const bool friends = r.value(QLatin1String(fk::state)).toString() ==
                                           QLatin1String(fk::state_friends);
                      _status->set_full_text(u8(friends ? T::NOW_FRIENDS : T::SENT).arg(name));
                      _name->clear();
                      reload();
                  });
}

// Reloads after a failure too, so the lists show what the server holds now; the failure text
// survives that reload.
void FriendsScreen::change(const QString& method, const QString& path) {
    _ctx.net.rest(method, path, {}, this, [this](const QJsonObject& r) {
        if (!_host.shows(this)) return;
        if (services::is_failure(r))
            _status->set_full_text(u8(T::FAILED) + services::failure_text(r));
        reload();
    });
}

} // namespace vorta
