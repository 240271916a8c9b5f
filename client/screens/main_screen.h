#pragma once
// The program's first screen: it has no controls and only sends the user on.

#include "client/app/screen_host.h"

#include <QStringList>
#include <functional>

namespace vorta {

class Main {
public:
    struct Routing {
        std::function<bool()> is_logged_in; // empty: nobody is signed in
        std::function<void()> connect_socket;
    };

    // The first screen after start-up, from the stored sign-in and the command line.
    // "--admin" counts in either argument list.
    static ScreenId route(const Routing& routing, const QStringList& all_args,
                          const QStringList& program_args);
    // Runs the routing and switches once the current frame is over.
    static void open(ScreenHost& host, const Routing& routing, const QStringList& all_args,
                     const QStringList& program_args);
};

} // namespace vorta
