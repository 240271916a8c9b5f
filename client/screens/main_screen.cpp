#include "main_screen.h"

#include "client/services/startup_route.h"
#include "screen_registry.h"

namespace vorta {

// The decision itself belongs to the services (it is what they are started for);
// this maps it onto the window's screens and opens the channel first.
ScreenId Main::route(const Routing& routing, const QStringList& all_args,
                     const QStringList& program_args) {
    const bool logged_in = routing.is_logged_in && routing.is_logged_in();
    const services::StartupRoute route = services::startup_route(logged_in, all_args, program_args);
    if (route.connect_socket && routing.connect_socket) routing.connect_socket();
    return screen_for(route.screen);
}

void Main::open(ScreenHost& host, const Routing& routing, const QStringList& all_args,
                const QStringList& program_args) {
    host.go(route(routing, all_args, program_args), SwitchWhen::AfterFrame);
}

} // namespace vorta
