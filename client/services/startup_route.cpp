/*
 * Keeps the choice of the first screen apart from acting on it: the choice depends only on the
 * sign-in flag and the arguments, and the network client and router are touched afterwards.
 */
#include "client/services/startup_route.h"

#include "client/services/auth.h"
#include "client/services/network_client.h"

namespace vorta::services {

StartupRoute startup_route(bool logged_in, const QStringList& all_args,
                           const QStringList& program_args) {
    // Decided before the arguments are read, so "--admin" without a sign-in still leads to login,
    // with no socket.
    if (!logged_in) return {OnlineScreen::login, false};
    const QString admin = QStringLiteral("--admin");
    const bool admin_mode = all_args.contains(admin) || program_args.contains(admin);
    return {admin_mode ? OnlineScreen::table_manager : OnlineScreen::lobby, true};
}

void run_startup(const Auth& auth, NetworkClient& net, ScreenRouter& router,
                 const QStringList& all_args, const QStringList& program_args) {
    const StartupRoute route = startup_route(auth.is_logged_in(), all_args, program_args);
    if (route.connect_socket) net.connect_socket();
    router.switch_to(route.screen, SwitchTiming::after_frame);
}

} // namespace vorta::services
