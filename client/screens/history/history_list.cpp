/*
 * Fetches finished games page by page into a scrolling list, with a panel of statistics above it.
 * The constructor sends the statistics request and the first page request separately, and each
 * reply has its own handler, so either may come first. A page adds its rows and leaves its cursor
 * in `_next`; the following page is requested at once while the rows are too short to fill the
 * viewport, and later when the scroll bar nears its end. `_loading` keeps page requests to one at
 * a time. A row's button puts its game id in the shared state and then switches to the replay.
 */
#include "history_list.h"

#include "client/services/endpoints.h"
#include "client/services/result_record.h"
#include "history_texts.h"
#include "protocol/names.h"
#include "widgets.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace vorta::history {

namespace T = history_texts;
namespace hk = protocol::history_key;
namespace doc = protocol::doc;

namespace {
QString u8(const char* s) {
    return QString::fromUtf8(s);
}
// A count or a mean for the panel: one decimal for a mean, the dash when there is none.
QString mean(const QJsonValue& v) {
    // JSON whole numbers count as doubles too, so 2 reads "2.0"; null, a string or a missing key
    // gives the dash.
    return v.isDouble() ? QString::number(v.toDouble(), 'f', 1) : u8(T::NO_VALUE);
}
} // namespace

HistoryRowText history_row_text(const QJsonObject& line) {
    const QDateTime at =
        QDateTime::fromString(line.value(QLatin1String(hk::finished_at)).toString(), Qt::ISODate);
    HistoryRowText t;
    // Both values go into one arg() call, so a table name that itself contains "%1" is left as
    // typed. A missing or unreadable time gives the dash.
    t.head =
        u8(T::ROW_HEAD)
            .arg(at.isValid() ? at.toLocalTime().toString(u8(T::DATE_FORMAT)) : u8(T::NO_VALUE),
                 line.value(QLatin1String(hk::table_name)).toString());
    t.result = u8(T::ROW_RESULT)
                   .arg(line.value(QLatin1String(hk::placement)).toInt())
                   .arg(line.value(QLatin1String(hk::total)).toInt())
                   .arg(line.value(QLatin1String(hk::sets)).toInt());
    if (line.value(QLatin1String(doc::surrendered)).toBool()) t.result += u8(T::ROW_SURRENDERED);
    return t;
}

QStringList stats_lines(const QJsonObject& s) {
    // A missing count reads as 0, unlike a missing mean, which shows the dash.
    const auto n = [&](const char* key) {
        return QString::number(s.value(QLatin1String(key)).toInt());
    };
    return {
        u8(T::STATS_GAMES)
            .arg(n(hk::games), n(hk::wins), mean(s.value(QLatin1String(hk::average_placement)))),
        u8(T::STATS_SETS)
            .arg(n(hk::sets_opened), n(hk::sets), n(hk::doubles),
                 mean(s.value(QLatin1String(hk::average_penalty)))),
        u8(T::STATS_BOT).arg(n(hk::bot_sets), n(hk::bot_score))};
}

HistoryList::HistoryList(ScreenHost& host, OnlineContext& ctx, QWidget* parent)
    : OnlinePage(parent), _host(host), _ctx(ctx) {
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    top->addWidget(make_label(u8(T::TITLE), "title", this), 3);
    auto* back = make_button(u8(T::BACK), this, "secondary");
    top->addWidget(back, 2);
    column->addLayout(top);
    _status = new StatusLine(this);
    column->addWidget(_status);

    auto* card = make_card(this);
    auto* card_layout = new QVBoxLayout(card);
    card_layout->addWidget(make_label(u8(T::STATS_TITLE), "header", card));
    _stats = make_label(u8(T::LOADING), "dim", card, true);
    card_layout->addWidget(_stats);
    column->addWidget(card);

    _area = new QScrollArea(this);
    _area->setWidgetResizable(true);
    _area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _area->setFrameShape(QFrame::NoFrame);
    // Made without a parent because setWidget() below hands it to the scroll area, which then owns
    // it.
    _list = new QWidget();
    _list_layout = new QVBoxLayout(_list);
    _list_layout->setContentsMargins(0, 0, px(10), 0);
    _list_layout->setSpacing(px(14));
    _empty = make_label(u8(T::EMPTY), "dim", _list, true);
    _empty->hide();
    _list_layout->addWidget(_empty);
    // The stretch must stay the last item: it keeps a short list at the top, and add_row() inserts
    // just before it.
    _list_layout->addStretch(1);
    _area->setWidget(_list);
    column->addWidget(_area, 1);

    connect(back, &QPushButton::clicked, this, [this] { _host.go(ScreenId::TableList); });
    connect(_area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { near_end(); });

    _status->set_full_text(u8(T::LOADING));
    _ctx.net.get_(services::endpoints::history_stats(), this,
                  [this](const QJsonObject& r) { take_stats(r); });
    load_more();
}

HistoryList::~HistoryList() = default;

QString HistoryList::status_text() const {
    return _status->full_text();
}

void HistoryList::load_more() {
    // `_next` is empty both before the first page and after the last; `_first` tells the two
    // apart, so the first request passes and one past the end does not.
    if (_loading || (!_first && _next.isEmpty())) return;
    _loading = true;
    _ctx.net.get_(services::endpoints::history_page(_next), this,
                  [this](const QJsonObject& r) { take_page(r); });
}

void HistoryList::take_page(const QJsonObject& result) {
    // Cleared before the failure check. A failed page leaves `_first` and `_next` as they were, so
    // the next load_more() asks for the same page again.
    _loading = false;
    if (services::is_failure(result)) {
        _status->set_full_text(u8(T::LOAD_FAILED) + services::failure_text(result));
        return;
    }
    _first = false;
    for (const QJsonValue& v : result.value(QLatin1String(hk::games)).toArray())
        add_row(v.toObject());
    const QJsonValue next = result.value(QLatin1String(hk::next));
    // A null or missing cursor becomes the empty string, which ends the paging.
    _next = next.isString() ? next.toString() : QString();
    _empty->setVisible(_rows == 0);
    _status->set_full_text(QString());
    // A page that does not fill the list leaves nothing to scroll: the next comes at once.
    // The rows are measured by their own hints: they show only once the layout runs.
    if (_rows_height <= _area->viewport()->height()) load_more();
}

void HistoryList::take_stats(const QJsonObject& result) {
    if (services::is_failure(result)) {
        _stats->setText(u8(T::LOAD_FAILED) + services::failure_text(result));
        return;
    }
    _stats->setText(
        stats_lines(result.value(QLatin1String(hk::stats)).toObject()).join(QLatin1Char('\n')));
}

void HistoryList::add_row(const QJsonObject& line) {
    const HistoryRowText text = history_row_text(line);
    const QString id = line.value(QLatin1String(doc::ref_id)).toString();
    auto* row = make_card(_list);
    auto* layout = new QHBoxLayout(row);
    auto* words = new QVBoxLayout();
    words->addWidget(make_label(text.head, "header", row));
    words->addWidget(make_label(text.result, "dim", row));
    layout->addLayout(words, 3);
    auto* watch = make_button(u8(T::WATCH), row);
    layout->addWidget(watch, 1);
    connect(watch, &QPushButton::clicked, this, [this, id] { open_replay(id); });
    // Rows go in above the stretch at the end.
    _list_layout->insertWidget(_list_layout->count() - 1, row);
    ++_rows;
    // Adds one spacing per row: three rows of 100 with a spacing of 14 make 342, so in a viewport
    // of 400 take_page() asks for more.
    _rows_height += row->sizeHint().height() + _list_layout->spacing();
}

void HistoryList::open_replay(const QString& game_id) {
    // Set before the switch, because the replay screen reads the id in its constructor.
    _ctx.state.history_game_id = game_id;
    _host.go(ScreenId::Replay, SwitchWhen::AfterFrame);
}

void HistoryList::near_end() {
    // With a maximum of 2000 and a page step of 600, requests start at 1400. This runs on every
    // scroll change; the checks in load_more() drop the repeats.
    const QScrollBar* bar = _area->verticalScrollBar();
    // Within a screen's height of the end, the next page is asked for.
    if (bar->value() >= bar->maximum() - std::max(bar->pageStep(), px(300))) load_more();
}

} // namespace vorta::history
