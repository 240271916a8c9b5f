#pragma once
// What every online screen works with: the three service objects and the clock its
// timers run on. The program makes one; each test makes its own.

#include "client/services/auth.h"
#include "client/services/game_state.h"
#include "client/services/network_client.h"
#include "screen_clock.h"

namespace vorta {

struct OnlineContext {
    services::Auth& auth;
    services::NetworkClient& net;
    services::GameState& state;
    ScreenClock& clock;

    services::UserRecord me() const { return auth.user_record(); }
};

} // namespace vorta
