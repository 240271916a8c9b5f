/*
 * Offers the settings of a new table as rows of buttons and asks the server to create it. The
 * choices are held by reference, so a click writes straight into the lobby's own copy and build
 * then draws everything anew from it. A successful create opens the new table. When the server
 * answers that the user already has a seat, go_to_own_table looks that table up and leads to its
 * running game or to the table itself.
 */
#include "lobby/create_panel.h"

#include "client/services/endpoints.h"
#include "client/services/json_read.h"
#include "client/services/result_record.h"
#include "lobby/lobby_texts.h"
#include "lobby/table_list.h"
#include "online_style.h"
#include "protocol/names.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vorta {

namespace T = lobby_texts;
namespace E = services::endpoints;

CreatePanel::CreatePanel(TableList& lobby, lobby::CreateChoices& choices, OnlineContext& ctx)
    : Overlay(&lobby), _lobby(lobby), _choices(choices), _ctx(ctx) {
    setObjectName(QStringLiteral("overlay"));
}

// Building here rather than in the constructor makes the panel show the choices as they stand at
// each opening.
void CreatePanel::open() {
    build();
    show();
    raise();
}

// A row out of range gives an empty list. The pointers are good only until the next build(), which
// replaces the buttons.
std::vector<QPushButton*> CreatePanel::options(int row) const {
    return row >= 0 && row < int(_options.size()) ? _options[size_t(row)]
                                                  : std::vector<QPushButton*>{};
}

void CreatePanel::build() {
    // The whole content is built again on every choice, so the highlight follows it.
    QVBoxLayout* box = box_layout();
    clear_layout(box);
    // Must go along with the layout's content, or options() would hand out the buttons of the
    // previous build.
    _options.clear();
    const int gap = _lobby.px(16);
    box->setContentsMargins(gap * 2, gap * 2, gap * 2, gap * 2);
    box->setSpacing(gap);
    auto* title = make_label(QString::fromUtf8(T::PANEL_TITLE), "title", this->box());
    title->setAlignment(Qt::AlignCenter);
    box->addWidget(title);
    for (const lobby::ChoiceRow& row : lobby::choice_rows()) {
        box->addWidget(make_label(QString::fromUtf8(row.label), "header", this->box()));
        auto* line = new QHBoxLayout();
        line->setSpacing(gap / 2);
        std::vector<QPushButton*> buttons;
        for (int i = 0; i < row.option_count; ++i) {
            const int value = row.options[size_t(i)];
            auto* b = make_button(lobby::option_text(row, value), this->box(), "option");
            // With capacity at 4, the row 2, 3, 4 marks its third button only.
            b->setProperty(online_style::CHOSEN, _choices.*row.field == value);
            const auto field = row.field;
            // The value is stored before build(), which reads it back to place the highlight. The
            // field and value are captured by copy, as both are locals of the loop.
            connect(b, &QPushButton::clicked, this, [this, field, value] {
                _choices.*field = value;
                build();
            });
            line->addWidget(b);
            buttons.push_back(b);
        }
        box->addLayout(line);
        _options.push_back(std::move(buttons));
    }
    auto* actions = new QHBoxLayout();
    actions->setSpacing(gap);
    _cancel = make_button(QString::fromUtf8(T::CANCEL_PANEL), this->box(), "quiet");
    _create = make_button(QString::fromUtf8(T::CREATE), this->box());
    connect(_cancel, &QPushButton::clicked, this, &QWidget::hide);
    connect(_create, &QPushButton::clicked, this, &CreatePanel::create);
    actions->addWidget(_cancel);
    actions->addWidget(_create);
    box->addSpacing(gap);
    box->addLayout(actions);
}

void CreatePanel::create() {
    hide();
    _ctx.net.post(E::tables(), _choices.body(), this, [this](const QJsonObject& r) {
        if (!_lobby.shown()) return;
        if (services::is_failure(r)) {
            const QString error = services::failure_text(r);
            // This refusal is not shown as an error: the user is taken to the seat they already
            // hold.
            if (lobby::says_already_seated(error))
                go_to_own_table();
            else
                _lobby.set_status(QString::fromUtf8(T::CREATE_FAILED) + error);
            return;
        }
        const services::TableDoc table{services::json_object(r.value(QLatin1String("table")))};
        _lobby._open_table(table.id());
    });
}

void CreatePanel::go_to_own_table() {
    _ctx.net.get_(E::tables_mine(), this, [this](const QJsonObject& r) {
        if (!_lobby.shown()) return;
        // A failed request counts as no table.
        const services::TableDoc table{
            services::is_failure(r) ? QJsonObject{}
                                    : services::json_object(r.value(QLatin1String("table")))};
        if (table.is_empty()) {
            _lobby.set_status(QString::fromUtf8(T::OWN_TABLE_MISSING));
            return;
        }
        const QString table_id = table.id();
        // Recorded before the branch below, so it is set whether the table or its game opens.
        _ctx.state.current_table_id = table_id;
        // Only a table in play needs the second request; one in another state is opened directly.
        if (table.status() != QLatin1String(protocol::status::playing)) {
            _lobby._open_table(table_id);
            return;
        }
        _ctx.net.get_(E::games_mine_active(), this, [this, table_id](const QJsonObject& active) {
            if (!_lobby.shown()) return;
            // A failed request becomes a null value, so it ends like a reply without a game: the
            // table opens instead.
            const QJsonValue game =
                services::is_failure(active) ? QJsonValue() : active.value(QLatin1String("game"));
            if (game.isObject())
                _lobby.enter_game(game.toObject());
            else
                _lobby._open_table(table_id);
        });
    });
}

} // namespace vorta
