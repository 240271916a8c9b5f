/*
 * Shows the administrator's list of tables and deletes one after a confirmation. A timer, the
 * buttons and a finished delete all lead to refresh, which fetches the tables, stores them in
 * _tables and has rebuild replace the whole list widget. A second request then supplies the open
 * count and limit for the status line. Deleting runs from a row's button through confirm_delete to
 * delete_table, and the list changes only when the server's next answer arrives. Replies that come
 * while the host shows another screen are ignored.
 */
#include "admin/table_manager.h"

#include "admin/manager_rules.h"
#include "admin/manager_texts.h"
#include "client/common/captions.h"
#include "client/common/utf8.h"
#include "client/services/endpoints.h"
#include "client/services/json_read.h"
#include "client/services/result_record.h"
#include "screen_texts.h"
#include "widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace vorta {

namespace T = manager_texts;
namespace E = services::endpoints;

namespace {
constexpr double POLL_SECONDS = 5.0;
// The HTTP status for a refused request, compared with the "code" of a failed reply.
constexpr int FORBIDDEN = 403;

} // namespace

// The widgets must exist before the status text, the margins and the first refresh at the end,
// since those use _status, _column and _area.
Admin::Admin(ScreenHost& host, OnlineContext& ctx, QWidget* parent)
    : OnlinePage(parent), _host(host), _ctx(ctx) {
    _column = new QVBoxLayout(this);
    _status = new StatusLine(this);
    _column->addWidget(_status);
    auto* buttons = new QHBoxLayout();
    _toggle = make_button(u8(T::CLOSED_HIDDEN), this, "quiet");
    _refresh = make_button(u8(screen_texts::REFRESH), this, "secondary");
    _lobby = make_button(u8(T::LOBBY), this);
    buttons->addWidget(_toggle, 3);
    buttons->addWidget(_refresh, 2);
    buttons->addWidget(_lobby, 2);
    _column->addLayout(buttons);
    _area = new QScrollArea(this);
    _area->setWidgetResizable(true);
    _area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _area->setFrameShape(QFrame::NoFrame);
    _list = new QWidget();
    new QVBoxLayout(_list);
    _area->setWidget(_list);
    _column->addWidget(_area, 1);

    connect(_toggle, &QPushButton::clicked, this, [this] {
        // The flag has to flip before refresh, which passes it to the endpoint to choose whether
        // closed tables are included.
        _show_closed = !_show_closed;
        _toggle->setText(u8(_show_closed ? T::CLOSED_SHOWN : T::CLOSED_HIDDEN));
        refresh();
    });
    connect(_refresh, &QPushButton::clicked, this, &Admin::refresh);
    connect(_lobby, &QPushButton::clicked, this, [this] { _host.go(ScreenId::TableList); });

    set_status(u8(T::LOADING));
    _timer = _ctx.clock.start(POLL_SECONDS, true, [this] { refresh(); });
    apply_unit();
    refresh();
}

void Admin::apply_unit() {
    // Without a column there is nothing to scale, so a call before the layout is built does
    // nothing.
    if (!_column) return;
    const int m = px(28);
    _column->setContentsMargins(m, m, m, m);
    _column->setSpacing(px(18));
}

QString Admin::status_text() const {
    return _status->full_text();
}

void Admin::set_status(const QString& text) {
    _status->set_full_text(text);
}

// Runs two requests in a chain: the tables first, then the settings for the limit. The rows are
// rebuilt without waiting for the settings, while the status line waits for them. _busy covers
// only the first request.
void Admin::refresh() {
    // A tick or press while the list is out is dropped, not queued.
    if (_busy) return;
    _busy = true;
    _ctx.net.get_(E::admin_tables(_show_closed), this, [this](const QJsonObject& r) {
        // Cleared before any early return; otherwise one failure, or one reply to a hidden screen,
        // would stop all later refreshes.
        _busy = false;
        if (!_host.shows(this)) return;
        // A failure changes only the status line; the rows of the last good answer stay.
        if (services::is_failure(r)) {
            const bool forbidden = services::json_int(r.value(QLatin1String("code"))) == FORBIDDEN;
            set_status(forbidden ? u8(T::NOT_ALLOWED)
                                 : u8(T::FAILED).arg(services::failure_text(r)));
            return;
        }
        _tables = services::json_array(r.value(QLatin1String("tables")));
        const int count = int(_tables.size());
        _ctx.net.get_(E::admin_settings(), this, [this, count](const QJsonObject& s) {
            if (!_host.shows(this)) return;
            // Stays empty when the settings fail, so the table count is still shown without the
            // limit.
            QString limit;
            if (!services::is_failure(s)) {
                const services::SettingsRecord settings{s};
                limit = u8(T::LIMIT).arg(settings.open_count()).arg(settings.max_open_tables());
            }
            // The count is made a string because the overload of arg that takes several values
            // accepts only strings.
            set_status(u8(T::COUNT).arg(QString::number(count), limit));
        });
        rebuild();
    });
}

// Builds the complete new list first and then swaps it in, reading only _tables.
void Admin::rebuild() {
    auto* list = new QWidget();
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, px(10), 0);
    layout->setSpacing(px(14));
    if (_tables.isEmpty()) {
        auto* none = make_label(u8(T::NO_TABLES), "empty", list);
        none->setAlignment(Qt::AlignCenter);
        layout->addWidget(none);
    }
    for (const QJsonValue& t : _tables)
        layout->addWidget(make_row(services::TableDoc{services::json_object(t)}, list));
    // Takes up the spare height, so that a few rows stay at the top instead of spreading out.
    layout->addStretch(1);
    // The scroll area deletes its former widget here, and the old rows with it, so _list must be
    // pointed at the new one at once. The layout is already in place, as setWidget requires.
    _area->setWidget(list);
    _list = list;
}

QWidget* Admin::make_row(const services::TableDoc& table, QWidget* parent) {
    const QString look = manager::status_look(table.status()).style;
    auto* row = make_card(parent);
    // The same style key goes on the card and on its title, so both follow the table's status.
    row->setProperty(online_style::STATUS, look);
    row->setProperty("tableId", table.id());
    auto* layout = new QVBoxLayout(row);
    layout->setContentsMargins(px(20), px(12), px(20), px(12));
    layout->setSpacing(px(4));
    auto* title = make_label(manager::row_title(table), "rowTitle", row, true);
    title->setProperty(online_style::STATUS, look);
    layout->addWidget(title);
    layout->addWidget(make_label(manager::row_rules(table), "rowInfo", row, true));
    layout->addWidget(make_label(manager::row_seats(table), "rowInfo", row, true));
    layout->addWidget(make_label(manager::row_meta(table), "dim", row, true));
    auto* remove = make_button(u8(T::DELETE_TABLE), row, "danger");
    // The table is captured by value, because the click comes long after the reference passed to
    // make_row has ended.
    connect(remove, &QPushButton::clicked, this, [this, table] { confirm_delete(table); });
    layout->addWidget(remove, 0, Qt::AlignRight);
    return row;
}

// Builds the question over the screen and sends nothing itself; only the yes button leads on to
// delete_table. _confirm_layer is a QPointer, so it turns null by itself once the overlay is gone.
void Admin::confirm_delete(const services::TableDoc& table) {
    // Only one confirmation at a time: a second one replaces the first.
    if (_confirm_layer) delete _confirm_layer.data();
    auto* overlay = new Overlay(this);
    _confirm_layer = overlay;
    QVBoxLayout* box = overlay->box_layout();
    const int gap = px(20);
    box->setContentsMargins(gap * 2, gap * 2, gap * 2, gap * 2);
    box->setSpacing(gap / 2);
    auto* title = make_label(u8(T::DELETE_TABLE), "title", overlay->box());
    title->setAlignment(Qt::AlignCenter);
    box->addWidget(title);
    // The empty string becomes a blank line between the status and the warning.
    const QStringList lines{table.name(),
                            u8(T::CONFIRM_CREATOR).arg(manager::creator_name_or_unknown(table)),
                            u8(T::CONFIRM_STATUS).arg(manager::status_look(table.status()).text),
                            QString(), u8(T::CONFIRM_WARNING)};
    auto* message = make_label(lines.join(u'\n'), nullptr, overlay->box(), true);
    message->setAlignment(Qt::AlignCenter);
    box->addWidget(message);
    auto* buttons = new QHBoxLayout();
    _confirm_yes = make_button(u8(T::CONFIRM_YES), overlay->box(), "danger");
    _confirm_no = make_button(u8(captions::CANCEL), overlay->box(), "quiet");
    buttons->addWidget(_confirm_yes);
    buttons->addWidget(_confirm_no);
    box->addSpacing(gap);
    box->addLayout(buttons);
    // The id is copied out, so the delete doesn't depend on the row, which a poll may rebuild
    // while the question is open.
    const QString id = table.id();
    connect(_confirm_no, &QPushButton::clicked, overlay, [overlay] {
        overlay->hide();
        // Deletion is deferred because this runs inside the click of a button that belongs to the
        // overlay.
        overlay->deleteLater();
    });
    connect(_confirm_yes, &QPushButton::clicked, this, [this, overlay, id] {
        overlay->hide();
        overlay->deleteLater();
        delete_table(id);
    });
    overlay->show();
}

// Removes nothing locally: after a success refresh asks for the list again, and its count replaces
// the "deleting" text. An empty id sends no request, and a failure leaves the rows as they are.
void Admin::delete_table(const QString& table_id) {
    if (table_id.isEmpty()) return;
    set_status(u8(T::DELETING));
    _ctx.net.del_(E::admin_table(table_id), this, [this](const QJsonObject& r) {
        if (!_host.shows(this)) return;
        if (services::is_failure(r)) {
            set_status(u8(T::DELETE_FAILED).arg(services::failure_text(r)));
            return;
        }
        refresh();
    });
}

} // namespace vorta
