#pragma once
// The network front: what listens, parses HTTP, upgrades the channel's path to WebSocket and
// moves bytes. It hands plain requests to Api and channel sockets to RealtimeHub. The one
// front (direct_front.h) parses with Beast on plain non-blocking sockets and writes frames
// straight to the socket: measured side by side with one on QtHttpServer and QtWebSockets,
// it spent a sixth less processor time per push and answered the table list 1.6 times as
// often, and it keeps limits that Qt's server has no place for.

#include "server/realtime/realtime_hub.h"
#include "server/services/api.h"
#include "web_root.h"

#include <QHostAddress>
#include <QString>
#include <memory>
#include <optional>

namespace vorta::server {

// A request's header section may not be longer than this.
inline constexpr qsizetype max_header_bytes = 16 * 1024;
// A refused body up to this size is read and dropped so that the client sees the refusal.
inline constexpr qint64 max_discard_bytes = 8 * 1024 * 1024;

class Front {
public:
    virtual ~Front() = default;
    // The port listened on, 0 when listening failed.
    virtual quint16 listen_on(const QHostAddress& address, quint16 port) = 0;
};

// What one client may hold of the front.
struct FrontLimits {
    // A whole request must have come this long after the connection opened or after the
    // answer before it, or the connection is closed: idle keep-alive connections, headers
    // that trickle in and bodies that never end all come under it.
    int request_timeout_ms = 15000;
    // Open connections from one address; 0 for no cap. Loopback is left alone unless asked:
    // a reverse proxy on the same machine brings everybody from there.
    int max_connections_per_address = 64;
    bool cap_loopback = false;
    // Threads that write the channel's frames to the sockets (socket_writers.h).
    int socket_writers = 2;
};

struct FrontSettings {
    QString prefix;        // "" or "/velmora"
    int max_message_bytes; // largest WebSocket message a client may send
    FrontLimits limits;
    std::shared_ptr<WebRoot> web_root; // the page's files; none: only the API and the channel
};

std::unique_ptr<Front> make_front(Api& api, RealtimeHub& hub, const FrontSettings& settings);

// The path as the API sees it: behind a reverse proxy the prefix may arrive or may have been
// taken off, and both work.
QString strip_prefix(const QString& prefix, const QString& path);
bool is_channel_path(const QString& path);

} // namespace vorta::server
