#pragma once
// What every online screen works with: the three service objects and the clock its
// timers run on. The program makes one; each test makes its own.

#include "screen_clock.h"
#include "services/auth.h"
#include "services/game_state.h"
#include "services/network_client.h"

namespace vorta {

struct OnlineContext {
    online::Auth& auth;
    online::NetworkClient& net;
    online::GameState& state;
    ScreenClock& clock;

    online::UserRecord me() const { return auth.user_record(); }
};

} // namespace vorta
