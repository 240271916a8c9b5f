#pragma once
// Puts the online screens into the window and lets the services switch between them.

#include "client/app/screen_host.h"
#include "client/services/screen_router.h"

namespace vorta {

class AppWindow;
struct OnlineContext;

// The window's screen for a screen the services name.
ScreenId screen_for(services::OnlineScreen screen);

// What "table:killed" and "force:logout" switch through: the window's own switching.
class HostRouter final : public services::ScreenRouter {
public:
    explicit HostRouter(ScreenHost& host) : _host(host) {}
    void switch_to(services::OnlineScreen screen, services::SwitchTiming timing) override;

private:
    ScreenHost& _host;
};

// Login, lobby, waiting room, table manager and the game. `ctx` outlives the window.
void register_online_screens(AppWindow& window, OnlineContext& ctx);

} // namespace vorta
