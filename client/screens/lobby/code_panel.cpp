/*
 * Lets the user type a table's code and posts it to the server. The button and the Enter key both
 * lead to join, which closes the panel first and leaves the outcome to the lobby: a failure
 * becomes its status text, a success opens the table named in the reply.
 */
#include "lobby/code_panel.h"

#include "client/services/endpoints.h"
#include "client/services/json_read.h"
#include "client/services/result_record.h"
#include "lobby/lobby_texts.h"
#include "lobby/table_list.h"
#include "protocol/names.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vorta {

namespace T = lobby_texts;
namespace E = services::endpoints;

CodePanel::CodePanel(TableList& lobby, OnlineContext& ctx)
    : Overlay(&lobby), _lobby(lobby), _ctx(ctx) {
    setObjectName(QStringLiteral("overlay"));
    QVBoxLayout* box = box_layout();
    const int gap = _lobby.px(16);
    box->setContentsMargins(gap * 2, gap * 2, gap * 2, gap * 2);
    box->setSpacing(gap);
    auto* title = make_label(QString::fromUtf8(T::JOIN_BY_CODE), "title", this->box());
    title->setAlignment(Qt::AlignCenter);
    box->addWidget(title);
    // Said above the field: a focused field shows no placeholder.
    auto* hint = make_label(QString::fromUtf8(T::CODE_HINT), "dim", this->box());
    hint->setAlignment(Qt::AlignCenter);
    box->addWidget(hint);
    _code = new QLineEdit(this->box());
    _code->setAlignment(Qt::AlignCenter);
    _code->setMaxLength(16);
    box->addWidget(_code);
    auto* actions = new QHBoxLayout();
    actions->setSpacing(gap);
    _cancel = make_button(QString::fromUtf8(T::CANCEL_PANEL), this->box(), "quiet");
    _join = make_button(QString::fromUtf8(T::CODE_JOIN), this->box());
    actions->addWidget(_cancel);
    actions->addWidget(_join);
    box->addLayout(actions);
    connect(_cancel, &QPushButton::clicked, this, &QWidget::hide);
    connect(_join, &QPushButton::clicked, this, [this] { join(_code->text()); });
    connect(_code, &QLineEdit::returnPressed, this, [this] { join(_code->text()); });
}

// Starts with an empty field each time, so a code typed before a cancel does not come back. Focus
// is set after show(), when the field can take it at once.
void CodePanel::open() {
    _code->clear();
    show();
    raise();
    _code->setFocus();
}

// Spaces around a pasted code are cut off here; the field's limit of 16 characters counts them.
void CodePanel::join(const QString& code) {
    hide();
    const QJsonObject body{{QLatin1String(protocol::body::code), code.trimmed()}};
    _ctx.net.post(E::table_code_join(), body, this, [this](const QJsonObject& r) {
        // The user may have left the lobby while the request ran; a late reply must then neither
        // change its status nor open a table.
        if (!_lobby.shown()) return;
        if (services::is_failure(r)) {
            _lobby.set_status(QString::fromUtf8(T::JOIN_FAILED) + services::failure_text(r));
            return;
        }
        const services::TableDoc table{services::json_object(r.value(QLatin1String("table")))};
        _lobby._open_table(table.id());
    });
}

} // namespace vorta
