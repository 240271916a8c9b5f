#include "main_screen.h"

namespace vorta {

ScreenId Main::route(const Routing& routing, const QStringList& all_args,
                     const QStringList& program_args) {
    const bool logged_in = routing.is_logged_in && routing.is_logged_in();
    if (!logged_in) return ScreenId::Login;
    if (routing.connect_socket) routing.connect_socket();
    const QString admin = QStringLiteral("--admin");
    if (all_args.contains(admin) || program_args.contains(admin)) return ScreenId::Admin;
    return ScreenId::TableList;
}

void Main::open(ScreenHost& host, const Routing& routing, const QStringList& all_args,
                const QStringList& program_args) {
    host.go(route(routing, all_args, program_args), SwitchWhen::AfterFrame);
}

} // namespace vorta
