#pragma once

// How the services switch screens. The window shell implements this; the services
// only name the screen and when the switch takes effect. The screens read what they
// are to show when they open: the login screen `pending_message` of Auth, the lobby
// `pending_notice` of GameState.

namespace vorta::services {

enum class OnlineScreen { login, lobby, table_manager };

enum class SwitchTiming {
    now,         // at once, from whatever screen is shown (also the lobby itself)
    after_frame, // after the current frame, as at start-up
};

class ScreenRouter {
public:
    virtual ~ScreenRouter() = default;
    virtual void switch_to(OnlineScreen screen, SwitchTiming timing) = 0;
};

} // namespace vorta::services
