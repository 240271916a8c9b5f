#pragma once
// "KODLA KATIL" over the lobby: a private table's code typed in, and the user sits there.

#include "online_context.h"
#include "widgets.h"

#include <QLineEdit>
#include <QPushButton>

namespace vorta {

class TableList;

class CodePanel : public Overlay {
    Q_OBJECT
public:
    CodePanel(TableList& lobby, OnlineContext& ctx);

    void open();
    // Sends the code; on success the lobby opens the table's waiting room.
    void join(const QString& code);
    QLineEdit* code_field() const { return _code; }
    QPushButton* join_button() const { return _join; }
    QPushButton* cancel_button() const { return _cancel; }

private:
    TableList& _lobby;
    OnlineContext& _ctx;
    QLineEdit* _code = nullptr;
    QPushButton* _join = nullptr;
    QPushButton* _cancel = nullptr;
};

} // namespace vorta
