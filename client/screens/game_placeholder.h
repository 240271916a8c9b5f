#pragma once
// What the window shows for a running online game until the game screen takes this
// place: that the game has started, and the way back to the lobby. It reads what
// every entry into a game leaves on GameState: `current_game_id`, and `admin_watch`
// for an administrator who watches.

#include "app/screen_host.h"
#include "online_context.h"
#include "online_style.h"

class QLabel;
class QPushButton;

namespace vorta {

class GamePlaceholder : public OnlinePage {
    Q_OBJECT
public:
    GamePlaceholder(ScreenHost& host, OnlineContext& ctx, QWidget* parent = nullptr);
    QPushButton* back_button() const { return _back; }
    QLabel* message() const { return _message; }

protected:
    void apply_unit() override;

private:
    ScreenHost& _host;
    OnlineContext& _ctx;
    QLabel* _message = nullptr;
    QPushButton* _back = nullptr;
};

} // namespace vorta
