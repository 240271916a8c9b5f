#include "main_screen.h"

#include "services/startup_route.h"

namespace vorta {

namespace {

ScreenId screen_for(online::OnlineScreen screen) {
    switch (screen) {
    case online::OnlineScreen::lobby: return ScreenId::TableList;
    case online::OnlineScreen::table_manager: return ScreenId::Admin;
    case online::OnlineScreen::login: break;
    }
    return ScreenId::Login;
}

} // namespace

// The decision itself belongs to the services (it is what they are started for);
// this maps it onto the window's screens and opens the channel first.
ScreenId Main::route(const Routing& routing, const QStringList& all_args,
                     const QStringList& program_args) {
    const bool logged_in = routing.is_logged_in && routing.is_logged_in();
    const online::StartupRoute route = online::startup_route(logged_in, all_args, program_args);
    if (route.connect_socket && routing.connect_socket) routing.connect_socket();
    return screen_for(route.screen);
}

void Main::open(ScreenHost& host, const Routing& routing, const QStringList& all_args,
                const QStringList& program_args) {
    host.go(route(routing, all_args, program_args), SwitchWhen::AfterFrame);
}

} // namespace vorta
