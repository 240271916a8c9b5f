/*
 * Normalises the prefix once, to a leading slash and no trailing one, the form strip_prefix needs
 * to match whole path segments.
 */
#include "front.h"

#include "direct_front.h"

namespace vorta::server {

std::unique_ptr<Front> make_front(Api& api, RealtimeHub& hub, const FrontSettings& settings) {
    FrontSettings s = settings;
    // "/" ends up empty: no prefix.
    while (s.prefix.endsWith(u'/'))
        s.prefix.chop(1);
    if (!s.prefix.isEmpty() && !s.prefix.startsWith(u'/')) s.prefix.prepend(u'/');
    return std::make_unique<DirectFront>(api, hub, s);
}

QString strip_prefix(const QString& prefix, const QString& path) {
    // Under "/velmora", "/velmorax" stays whole; the bare prefix gives an empty path.
    if (!prefix.isEmpty() && (path == prefix || path.startsWith(prefix + u'/')))
        return path.mid(prefix.size());
    return path;
}

bool is_channel_path(const QString& path) {
    return path.startsWith(u"/socket.io/") || path == u"/socket.io";
}

} // namespace vorta::server
