/*
 * Shows the rating standings as one scrolled list that fetches itself page by page, with the
 * user's own place on a card above it. The constructor builds the widgets and asks for the first
 * page; load_more sends a request and take_page turns the reply into rows and keeps the cursor for
 * the next one. _loading, _first and _next together decide whether another request may go out.
 * Scrolling near the end asks again, and so does a page too short to fill the view.
 */
#include "standings_list.h"

#include "client/services/endpoints.h"
#include "client/services/result_record.h"
#include "history_texts.h"
#include "protocol/names.h"
#include "widgets.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vorta::history {

namespace T = history_texts;
namespace sk = protocol::standing_key;

namespace {
QString u8(const char* s) {
    return QString::fromUtf8(s);
}
} // namespace

StandingRowText standing_row_text(const QJsonObject& row) {
    StandingRowText t;
    // The place goes through a double to qint64, since toInt gives 0 for a number outside int's
    // range. The name is filled in last, so a "%1" inside a name stays as text.
    t.head = u8(T::STANDINGS_ROW)
                 .arg(qint64(row.value(QLatin1String(sk::place)).toDouble()))
                 .arg(row.value(QLatin1String(sk::name)).toString());
    t.rating = u8(T::STANDINGS_RATING)
                   .arg(row.value(QLatin1String(sk::rating)).toInt())
                   .arg(row.value(QLatin1String(sk::provisional)).toBool() ? u8(T::PROVISIONAL)
                                                                           : QString())
                   .arg(row.value(QLatin1String(sk::games)).toInt());
    return t;
}

StandingsList::StandingsList(ScreenHost& host, OnlineContext& ctx, QWidget* parent)
    : OnlinePage(parent), _host(host), _ctx(ctx), _my_id(ctx.me().id()) {
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    top->addWidget(make_label(u8(T::STANDINGS), "title", this), 3);
    auto* back = make_button(u8(T::BACK), this, "secondary");
    top->addWidget(back, 2);
    column->addLayout(top);
    _status = new StatusLine(this);
    column->addWidget(_status);

    auto* card = make_card(this);
    auto* card_layout = new QVBoxLayout(card);
    card_layout->addWidget(make_label(u8(T::STANDINGS_MINE), "header", card));
    _mine = make_label(u8(T::LOADING), "dim", card, true);
    card_layout->addWidget(_mine);
    _around = new QVBoxLayout();
    _around->setSpacing(px(4));
    card_layout->addLayout(_around);
    column->addWidget(card);

    column->addWidget(make_label(u8(T::STANDINGS_TOP), "header", this));
    _area = new QScrollArea(this);
    _area->setWidgetResizable(true);
    _area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _area->setFrameShape(QFrame::NoFrame);
    _list = new QWidget();
    _list_layout = new QVBoxLayout(_list);
    _list_layout->setContentsMargins(0, 0, px(10), 0);
    _list_layout->setSpacing(px(6));
    _empty = make_label(u8(T::STANDINGS_EMPTY), "dim", _list, true);
    _empty->hide();
    _list_layout->addWidget(_empty);
    // The stretch must stay the last item: it holds the rows at the top, and take_page inserts
    // just before it.
    _list_layout->addStretch(1);
    _area->setWidget(_list);
    column->addWidget(_area, 1);

    connect(back, &QPushButton::clicked, this, [this] { _host.go(ScreenId::TableList); });
    connect(_area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { near_end(); });

    _status->set_full_text(u8(T::LOADING));
    load_more();
}

StandingsList::~StandingsList() = default;

QString StandingsList::status_text() const {
    return _status->full_text();
}

void StandingsList::load_more() {
    // Stops while a reply is awaited, or once a page has come without a cursor. An empty _next
    // alone does not mean the end, as it is empty before the first page too.
    if (_loading || (!_first && _next.isEmpty())) return;
    _loading = true;
    _ctx.net.get_(services::endpoints::standings_page(_next), this,
                  [this](const QJsonObject& r) { take_page(r); });
}

void StandingsList::take_page(const QJsonObject& result) {
    _loading = false;
    // A failure leaves _first and _next as they were, so the next call asks for the same page
    // again.
    if (services::is_failure(result)) {
        _status->set_full_text(u8(T::STANDINGS_FAILED) + services::failure_text(result));
        return;
    }
    if (_first) {
        // The user's own place and those around it come with the first page.
        const QJsonValue me = result.value(QLatin1String(sk::me));
        if (me.isObject()) {
            _mine->hide();
            for (const QJsonValue& v : result.value(QLatin1String(sk::around)).toArray()) {
                const QJsonObject row = v.toObject();
                const bool mine = row.value(QLatin1String(sk::user_id)).toString() == _my_id;
                _around->addWidget(make_row(row, mine, _mine->parentWidget()));
                ++_around_rows;
            }
        } else {
            _mine->setText(u8(T::STANDINGS_NONE));
        }
    }
    _first = false;
    for (const QJsonValue& v : result.value(QLatin1String(sk::standings)).toArray()) {
        const QJsonObject row = v.toObject();
        QWidget* w =
            make_row(row, row.value(QLatin1String(sk::user_id)).toString() == _my_id, _list);
        // With the hidden label and the stretch in place count() is 2, so the first row goes in at
        // index 1 and the next at 2, which keeps the server's order.
        _list_layout->insertWidget(_list_layout->count() - 1, w);
        ++_rows;
        // Summed from size hints, since the layout may not have placed the new rows yet when the
        // height is needed below.
        _rows_height += w->sizeHint().height() + _list_layout->spacing();
    }
    const QJsonValue next = result.value(QLatin1String(sk::next));
    _next = next.isString() ? next.toString() : QString();
    _empty->setVisible(_rows == 0);
    _status->set_full_text(QString());
    // A list that does not overflow has no scroll range, so no valueChanged would ask for more.
    // This comes last because load_more needs _loading cleared and the new cursor in _next.
    if (_rows_height <= _area->viewport()->height()) load_more();
}

QWidget* StandingsList::make_row(const QJsonObject& row, bool mine, QWidget* parent) {
    const StandingRowText text = standing_row_text(row);
    // The user's own row stands out on a card, its rating in the header's colour.
    QWidget* w = mine ? make_card(parent) : new QWidget(parent);
    auto* layout = new QHBoxLayout(w);
    layout->setContentsMargins(px(6), px(2), px(6), px(2));
    layout->addWidget(make_label(text.head, "rowTitle", w), 3);
    auto* rating = make_label(text.rating, mine ? "header" : "dim", w);
    rating->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(rating, 2);
    return w;
}

void StandingsList::near_end() {
    const QScrollBar* bar = _area->verticalScrollBar();
    // With a maximum of 2000 and a page step of 500, if that is above px(300), loading starts from
    // 1500. Further scrolling calls load_more again, where _loading holds it to one request at a
    // time.
    if (bar->value() >= bar->maximum() - std::max(bar->pageStep(), px(300))) load_more();
}

} // namespace vorta::history
