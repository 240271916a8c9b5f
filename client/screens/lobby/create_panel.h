#pragma once
// The create panel over the lobby: five rows of options, "İPTAL" and "OLUŞTUR", and
// the way to the user's own table when the server says the user already sits at one.

#include "lobby/lobby_rules.h"
#include "online_context.h"
#include "widgets.h"

#include <QPushButton>
#include <vector>

namespace vorta {

class TableList;

class CreatePanel : public Overlay {
    Q_OBJECT
public:
    // `choices` belong to the lobby, so they outlive a closed panel.
    CreatePanel(TableList& lobby, lobby::CreateChoices& choices, OnlineContext& ctx);

    void open();
    // The option buttons of row `row` in their order, for tests.
    std::vector<QPushButton*> options(int row) const;
    QPushButton* cancel_button() const { return _cancel; }
    QPushButton* create_button() const { return _create; }

private:
    void build();
    void create();
    void go_to_own_table();

    TableList& _lobby;
    lobby::CreateChoices& _choices;
    OnlineContext& _ctx;
    std::vector<std::vector<QPushButton*>> _options;
    QPushButton* _cancel = nullptr;
    QPushButton* _create = nullptr;
};

} // namespace vorta
