#pragma once
// Where the interop tests find node and the npm protocol peers (see tools/npm-peers).
// A test calls VORTA_NEED_NPM_PEERS() first: without the peers it skips, or fails
// when the run demands them (tools/test does), so CI never passes an interop test
// that did not run.

#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QTest>

namespace vorta::testing {

inline QString node_binary() {
    return qEnvironmentVariable("VORTA_NODE");
}

// The node_modules folder holding socket.io and socket.io-client.
inline QString npm_peer_modules() {
    return QDir(qEnvironmentVariable("VORTA_PEERS_DIR")).filePath("node_modules");
}

inline bool npm_peers_present() {
    const QString node = node_binary();
    return !node.isEmpty() && QFileInfo(node).isExecutable() &&
           QFileInfo::exists(QDir(npm_peer_modules()).filePath("socket.io/package.json")) &&
           QFileInfo::exists(QDir(npm_peer_modules()).filePath("socket.io-client/package.json"));
}

inline bool npm_peers_required() {
    return qEnvironmentVariable("VORTA_REQUIRE_PEERS") == "1";
}

} // namespace vorta::testing

#define VORTA_NEED_NPM_PEERS()                                                                     \
    do {                                                                                           \
        if (!vorta::testing::npm_peers_present()) {                                                \
            if (vorta::testing::npm_peers_required())                                              \
                QFAIL("npm peers missing: run tools/npm-peers");                                   \
            QSKIP("npm peers missing: run tools/npm-peers");                                       \
        }                                                                                          \
    } while (false)
