/*
 * Connects the online services and the online screens to the window. A switch asked for by the
 * services is translated from their screen enum to the window's ScreenId and passed to the host
 * with a matching timing. Registration gives the window one factory per screen, and each builds
 * its widget from the host it is handed and the shared context.
 */
#include "screen_registry.h"

#include "admin/table_manager.h"
#include "client/app/app_window.h"
#include "friends/friends_screen.h"
#include "game/game_screen.h"
#include "history/history_list.h"
#include "history/replay_screen.h"
#include "history/standings_list.h"
#include "lobby/table_list.h"
#include "login.h"
#include "online_context.h"
#include "table/waiting_room.h"

namespace vorta {

ScreenId screen_for(services::OnlineScreen screen) {
    switch (screen) {
    case services::OnlineScreen::lobby:
        return ScreenId::TableList;
    case services::OnlineScreen::table_manager:
        return ScreenId::Admin;
    case services::OnlineScreen::login:
        break;
    }
    // Leaving the switch by `break` covers login, and a value outside the enumerators lands here
    // too, so an unexpected screen ends at the login page.
    return ScreenId::Login;
}

void HostRouter::switch_to(services::OnlineScreen screen, services::SwitchTiming timing) {
    // Only an explicit `now` becomes AtOnce; every other timing becomes AfterFrame.
    _host.go(screen_for(screen),
             timing == services::SwitchTiming::now ? SwitchWhen::AtOnce : SwitchWhen::AfterFrame);
}

// The factories hold `ctx` by reference and read it whenever they run, so later changes to the
// context reach screens built after them.
void register_online_screens(AppWindow& window, OnlineContext& ctx) {
    window.register_screen(ScreenId::Login, [&ctx](ScreenHost& host) -> QWidget* {
        return new Login(host, login_services_for(ctx));
    });
    window.register_screen(ScreenId::TableList, [&ctx](ScreenHost& host) -> QWidget* {
        return new TableList(host, ctx);
    });
    window.register_screen(ScreenId::Table,
                           [&ctx](ScreenHost& host) -> QWidget* { return new Table(host, ctx); });
    window.register_screen(ScreenId::Admin,
                           [&ctx](ScreenHost& host) -> QWidget* { return new Admin(host, ctx); });
    window.register_screen(ScreenId::Game, [&ctx](ScreenHost& host) -> QWidget* {
        return game::make_game_screen(host, ctx.state, ctx.net);
    });
    window.register_screen(ScreenId::History, [&ctx](ScreenHost& host) -> QWidget* {
        return new history::HistoryList(host, ctx);
    });
    window.register_screen(ScreenId::Replay, [&ctx](ScreenHost& host) -> QWidget* {
        return history::make_replay_screen(host, ctx);
    });
    window.register_screen(ScreenId::Standings, [&ctx](ScreenHost& host) -> QWidget* {
        return new history::StandingsList(host, ctx);
    });
    window.register_screen(ScreenId::Friends, [&ctx](ScreenHost& host) -> QWidget* {
        return new FriendsScreen(host, ctx);
    });
}

} // namespace vorta
