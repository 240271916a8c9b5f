#pragma once

// The three always-present service objects of the online side, made before the first
// screen in the order they depend on each other: the stored sign-in, then Net with
// the endpoint configuration of this build and command line, then the store, which
// subscribes to Net first and so hears every event before any screen does.
//
// The shell starts `ticker` (or calls `net.update(seconds)` from a frame tick of its
// own) and gives the store a ScreenRouter for the two cross-screen commands.

#include "client/services/auth.h"
#include "client/services/channel_ticker.h"
#include "client/services/game_state.h"
#include "client/services/network_client.h"

#include <QStringList>

namespace vorta::services {

struct OnlineServices {
    // `args` is the command line (for --server); `cfg_path` is auth.cfg.
    explicit OnlineServices(const QStringList& args,
                            const QString& cfg_path = Auth::default_cfg_path())
        : auth(cfg_path), net(auth, endpoint_config_for_process(args)), state(auth, net),
          ticker(net) {}

    Auth auth;
    NetworkClient net;
    GameState state;
    ChannelTicker ticker;
};

} // namespace vorta::services
