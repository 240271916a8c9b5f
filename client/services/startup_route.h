#pragma once

// Where the program goes first: the login screen without a stored sign-in, else the
// lobby or, with "--admin" on the command line, the table manager, with the realtime
// channel opened before either.

#include "client/services/screen_router.h"

#include <QStringList>

namespace vorta::services {

struct StartupRoute {
    OnlineScreen screen = OnlineScreen::login;
    bool connect_socket = false;
    friend bool operator==(const StartupRoute&, const StartupRoute&) = default;
};

// `all_args` is the whole command line, `program_args` the arguments meant for the
// program itself; "--admin" in either asks for the table manager.
StartupRoute startup_route(bool logged_in, const QStringList& all_args,
                           const QStringList& program_args);

class Auth;
class NetworkClient;

// Carries the route out: the channel is opened first, then the switch is asked for
// after the current frame, because this runs while the program is still starting.
void run_startup(const Auth& auth, NetworkClient& net, ScreenRouter& router,
                 const QStringList& all_args, const QStringList& program_args);

} // namespace vorta::services
