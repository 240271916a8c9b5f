/*
 * Turns the server's command line into a filled configuration, and words the warning about
 * listening without TLS. Parsing runs in a fixed order: declare the options, register them with
 * the parser, parse, answer a request for help, then copy and check the values. Many defaults are
 * read from the configuration structs themselves, so that the help text and the value used cannot
 * drift apart. Failures are reported through a flag and a message in the result, and the caller
 * has to look at these before it uses the configuration.
 */
#include "server_options.h"

#include <QCommandLineParser>
#include <vector>

namespace vorta::server {

// There are three ways out: a parse error and a help request return early with the configuration
// untouched, while everything else runs through all the checks to the end. A bad value does not
// stop the run, so a result with ok false may hold a half-valid configuration.
ServerOptions parse_options(const QStringList& arguments) {
    ServerOptions out;
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Vorta game server"));
    // The option is kept because parse(), unlike process(), does not act on --help by itself;
    // isSet(help) asks for it further down.
    const QCommandLineOption help = p.addHelpOption();
    // Where an option has a short and a long name, the long one stands last: the error text for a
    // bad number takes names().last().
    const QCommandLineOption address({QStringLiteral("a"), QStringLiteral("address")},
                                     QStringLiteral("Address to listen on (default 127.0.0.1)."),
                                     QStringLiteral("address"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption port({QStringLiteral("p"), QStringLiteral("port")},
                                  QStringLiteral("Port to listen on (default 6060, 0 = any)."),
                                  QStringLiteral("port"), QStringLiteral("6060"));
    const QCommandLineOption data({QStringLiteral("d"), QStringLiteral("data")},
                                  QStringLiteral("Data folder (default ./data)."),
                                  QStringLiteral("folder"), QStringLiteral("data"));
    // With no default value given, value() yields an empty string when the option is absent. The
    // same goes for the other options declared without one.
    const QCommandLineOption prefix(QStringLiteral("prefix"),
                                    QStringLiteral("Path prefix, e.g. /velmora, when a reverse "
                                                   "proxy forwards a sub-path."),
                                    QStringLiteral("path"));
    const QCommandLineOption web_root(
        QStringLiteral("web-root"),
        QStringLiteral("Serve the browser client's files from this folder (tools/web builds them "
                       "into build/web/site) at / and under the prefix."),
        QStringLiteral("folder"));
    const QCommandLineOption grant(
        QStringLiteral("grant-admin"),
        QStringLiteral("Make the named user an administrator, then exit."), QStringLiteral("name"));
    // The upper bound in the help text is the constant that the range check near the end uses, so
    // the two change together.
    const QCommandLineOption open_tables(
        QStringLiteral("max-open-tables"),
        QStringLiteral("Set the administrators' limit of open tables (1 to %1; the lobby's "
                       "settings card sets up to %2), then exit.")
            .arg(Lobby::max_open_tables_by_command)
            .arg(Lobby::max_open_tables_in_lobby),
        QStringLiteral("n"));
    const QCommandLineOption ping_interval(QStringLiteral("ping-interval"),
                                           QStringLiteral("Heartbeat interval in ms (25000)."),
                                           QStringLiteral("ms"), QStringLiteral("25000"));
    const QCommandLineOption ping_timeout(QStringLiteral("ping-timeout"),
                                          QStringLiteral("Heartbeat answer timeout in ms (20000)."),
                                          QStringLiteral("ms"), QStringLiteral("20000"));
    const QCommandLineOption hash_ops(QStringLiteral("pwhash-ops"),
                                      QStringLiteral("argon2id passes (2)."), QStringLiteral("n"),
                                      QStringLiteral("2"));
    const QCommandLineOption hash_mem(QStringLiteral("pwhash-mem"),
                                      QStringLiteral("argon2id memory in KiB (19456)."),
                                      QStringLiteral("KiB"), QStringLiteral("19456"));
    // Without a value name this is a plain flag: it takes no argument and is read with isSet(),
    // not value().
    const QCommandLineOption sync_commits(
        QStringLiteral("sync-every-commit"),
        QStringLiteral("SQLite: wait for the disk at every commit, so that not even a power "
                       "loss takes a change back (slower)."));
    // The default is kept in bytes but shown and entered in MiB. The division drops any remainder,
    // so a default that is not a whole number of MiB would come back slightly smaller after the
    // conversion below.
    const QCommandLineOption wal_limit(
        QStringLiteral("wal-limit"),
        QStringLiteral("SQLite: MiB the store's log may grow to before it is folded back into "
                       "the database and cut back; every change waits while that happens (%1).")
            .arg(SqlStoreConfig().wal_limit_bytes / (1024 * 1024)),
        QStringLiteral("MiB"), QString::number(SqlStoreConfig().wal_limit_bytes / (1024 * 1024)));
    const QCommandLineOption pg_host(
        QStringLiteral("pg-host"), QStringLiteral("Use PostgreSQL on this host instead of SQLite."),
        QStringLiteral("host"));
    const QCommandLineOption pg_port(QStringLiteral("pg-port"), QStringLiteral("PostgreSQL port."),
                                     QStringLiteral("port"), QStringLiteral("5432"));
    const QCommandLineOption pg_db(QStringLiteral("pg-database"),
                                   QStringLiteral("PostgreSQL database (vorta)."),
                                   QStringLiteral("name"), QStringLiteral("vorta"));
    const QCommandLineOption redis(
        QStringLiteral("redis"),
        QStringLiteral("Run as one process of a cluster: the pushes of every change reach the "
                       "members of the other processes through Redis at this address (needs "
                       "PostgreSQL)."),
        QStringLiteral("host:port"));
    const QCommandLineOption lease_ms(
        QStringLiteral("lease-ms"),
        QStringLiteral("Cluster: ms a process holds the tables it owns after its last renewal; "
                       "a process that dies leaves them to another that long after (%1).")
            .arg(LeaseSettings().lease_ms),
        QStringLiteral("ms"), QString::number(LeaseSettings().lease_ms));
    const QCommandLineOption lease_renew_ms(
        QStringLiteral("lease-renew-ms"),
        QStringLiteral("Cluster: ms between the renewals of a process's leases, and its looks "
                       "for tables nobody holds (%1).")
            .arg(LeaseSettings().renew_ms),
        QStringLiteral("ms"), QString::number(LeaseSettings().renew_ms));
    const QCommandLineOption presence_beat(
        QStringLiteral("presence-beat-ms"),
        QStringLiteral("Cluster: ms between the lists of its online users that a process sends "
                       "the others; the users of a process unheard of for three of them are "
                       "taken as gone (%1).")
            .arg(PresenceBeat().beat_ms),
        QStringLiteral("ms"), QString::number(PresenceBeat().beat_ms));
    const QCommandLineOption advertise(
        QStringLiteral("advertise"),
        QStringLiteral("Cluster: the host at which the other processes reach this one's "
                       "listener (default: the listening address, loopback for any)."),
        QStringLiteral("host"));
    const QCommandLineOption pg_user(QStringLiteral("pg-user"), QStringLiteral("PostgreSQL user."),
                                     QStringLiteral("user"));
    const QCommandLineOption event_loop(
        QStringLiteral("event-loop"),
        QStringLiteral("Event loop: epoll (the server's own) or qt (Qt's) (default epoll)."),
        QStringLiteral("kind"), QStringLiteral("epoll"));
    const QCommandLineOption request_timeout(
        QStringLiteral("request-timeout"),
        QStringLiteral("ms a whole HTTP request may take to arrive after the "
                       "connection opened or the last answer (%1).")
            .arg(FrontLimits().request_timeout_ms),
        QStringLiteral("ms"), QString::number(FrontLimits().request_timeout_ms));
    const QCommandLineOption per_address(
        QStringLiteral("max-connections-per-address"),
        QStringLiteral("Open connections from one address other than loopback (see "
                       "--cap-loopback), 0 for no cap (%1).")
            .arg(FrontLimits().max_connections_per_address),
        QStringLiteral("n"), QString::number(FrontLimits().max_connections_per_address));
    const QCommandLineOption cap_loopback(
        QStringLiteral("cap-loopback"),
        QStringLiteral("Hold loopback to --max-connections-per-address too. Off by default, "
                       "since a reverse proxy on this machine brings everybody from "
                       "there."));
    const QCommandLineOption socket_writers(
        QStringLiteral("socket-writers"),
        QStringLiteral("Threads that write the realtime channel's frames to the sockets (%1).")
            .arg(FrontLimits().socket_writers),
        QStringLiteral("n"), QString::number(FrontLimits().socket_writers));
    const QCommandLineOption join_timeout(
        QStringLiteral("join-timeout"),
        QStringLiteral("ms a realtime connection may take to join with a valid sign-in before "
                       "it is closed (%1).")
            .arg(HubConfig().join_timeout_ms),
        QStringLiteral("ms"), QString::number(HubConfig().join_timeout_ms));
    const QCommandLineOption behind_proxy(
        QStringLiteral("behind-proxy"),
        QStringLiteral("A TLS proxy stands in front of this server (see the README): no "
                       "warning when listening on an address other than loopback."));
    // Held in milliseconds, entered in whole seconds; the value is multiplied by 1000 again when
    // it is read.
    const QCommandLineOption seat_hold(
        QStringLiteral("seat-hold-seconds"),
        QStringLiteral("Seconds a player's seat is held after their connection to the game is "
                       "gone, before a bot plays it for them until they are back (%1).")
            .arg(GameService::default_seat_hold_ms / 1000),
        QStringLiteral("s"), QString::number(GameService::default_seat_hold_ms / 1000));
    p.addOption(seat_hold);
    // An option has to be registered before parse(), or the parser rejects it as unknown when
    // somebody gives it. A new option therefore needs both its declaration above and a place in
    // one of these lists or an addOption() of its own.
    for (const auto& o :
         {address,      port,           data,         prefix,       grant,           ping_interval,
          ping_timeout, hash_ops,       hash_mem,     sync_commits, wal_limit,       pg_host,
          pg_port,      pg_db,          pg_user,      event_loop,   request_timeout, per_address,
          cap_loopback, socket_writers, join_timeout, behind_proxy, web_root,        redis,
          open_tables})
        p.addOption(o);
    // A cluster's.
    for (const auto& o : {lease_ms, lease_renew_ms, advertise, presence_beat})
        p.addOption(o);
    // The limits: each a count per minute, 0 for none.
    const RateLimits defaults;
    // A default-built configuration, used only as the source of the defaults shown and applied
    // below.
    const ServerConfig config_defaults;
    struct Limit {
        const char* name;
        const char* what;
        // A pointer to member: it names which counter of RateLimits a row stands for, so one row
        // serves both to read the default and to store the parsed value.
        int RateLimits::*field;
    };
    // A new limit needs only a row here: the loops below declare its option, show its default and
    // store its value.
    const Limit limits[] = {
        {"limit-logins", "Logins per minute on one account", &RateLimits::logins_per_account},
        {"limit-logins-per-address", "Logins per minute from one address",
         &RateLimits::logins_per_address},
        {"limit-signups-per-address", "Sign-ups per minute from one address",
         &RateLimits::signups_per_address},
        {"limit-chat", "Chat lines per minute of one user", &RateLimits::chat_per_user},
        {"limit-chat-per-address", "Chat lines per minute from one address",
         &RateLimits::chat_per_address},
        {"limit-tables", "New tables per minute of one user", &RateLimits::tables_per_user},
        {"limit-tables-per-address", "New tables per minute from one address",
         &RateLimits::tables_per_address},
    };
    // Runs parallel to limits: limit_options[i] belongs to limits[i]. The loop that reads the
    // values relies on that, so no row may be skipped or reordered while this is filled.
    std::vector<QCommandLineOption> limit_options;
    for (const Limit& l : limits) {
        // The default serves twice, in the help text and as the option's default value, so leaving
        // the option out gives exactly the number that the help shows.
        const QString fallback = QString::number(defaults.*l.field);
        limit_options.emplace_back(
            QString::fromLatin1(l.name),
            QStringLiteral("%1 (%2; 0 = no limit).").arg(QString::fromLatin1(l.what), fallback),
            QStringLiteral("n"), fallback);
        p.addOption(limit_options.back());
    }
    const QCommandLineOption hash_queue(
        QStringLiteral("hash-queue"),
        QStringLiteral("Sign-ins that may wait for the password work; more are refused (%1).")
            .arg(config_defaults.hash_queue.waiting),
        QStringLiteral("n"), QString::number(config_defaults.hash_queue.waiting));
    p.addOption(hash_queue);
    // Here 0 is a real setting, not a missing one: HashQueueLimits::worker_count() then takes the
    // core count less one, held between 1 and max_auto_workers. A machine with one core still gets
    // one worker.
    const QCommandLineOption password_workers(
        QStringLiteral("password-workers"),
        QStringLiteral("Threads that hash passwords (0 = the cores but one, at most %1).")
            .arg(HashQueueLimits::max_auto_workers),
        QStringLiteral("n"), QString::number(config_defaults.hash_queue.workers));
    p.addOption(password_workers);
    const QCommandLineOption session_idle(
        QStringLiteral("session-idle-days"),
        QStringLiteral("A sign-in unused this many days ends (%1).")
            .arg(config_defaults.session_idle_ms / (24 * 60 * 60 * 1000)),
        QStringLiteral("days"),
        QString::number(config_defaults.session_idle_ms / (24 * 60 * 60 * 1000)));
    p.addOption(session_idle);
    const QCommandLineOption contribution_wait(
        QStringLiteral("shuffle-wait"),
        QStringLiteral("Milliseconds a new game's first deal waits for the players' "
                       "contributions to its shuffle (%1).")
            .arg(config_defaults.contribution_wait_ms),
        QStringLiteral("ms"), QString::number(config_defaults.contribution_wait_ms));
    p.addOption(contribution_wait);

    // Catches an unknown option or a missing value. What the values mean is checked only
    // afterwards, by the code below.
    if (!p.parse(arguments)) {
        out.ok = false;
        out.message = p.errorText();
        return out;
    }
    // Asked before any value is checked, so --help together with --port 99999 prints the help and
    // not an error. ok stays true, since asking for help is no failure.
    if (p.isSet(help)) {
        out.exit_now = true;
        out.message = p.helpText();
        return out;
    }
    // Reads a whole number and holds it to min and max, both included. On failure it marks the
    // result as bad but still returns what it read, 0 for text that is no number, and the caller
    // carries on. Each later failure overwrites the message, so the user sees the last one. For
    // --port 99999 that is "invalid value for --port: 99999".
    auto number = [&](const QCommandLineOption& o, qint64 min, qint64 max) -> qint64 {
        bool good = false;
        // An option that was not given yields its default here, so defaults pass the same range
        // check. Narrowing a range below a default would make every start without that option
        // fail.
        const qint64 v = p.value(o).toLongLong(&good);
        if (!good || v < min || v > max) {
            out.ok = false;
            out.message =
                QStringLiteral("invalid value for --%1: %2").arg(o.names().last(), p.value(o));
        }
        return v;
    };
    ServerConfig& c = out.config;
    // Takes a numeric IPv4 or IPv6 address and looks no name up, so "localhost" is refused.
    if (!c.address.setAddress(p.value(address))) {
        out.ok = false;
        out.message = QStringLiteral("invalid address: %1").arg(p.value(address));
    }
    // The bounds match what a quint16 can hold, so an accepted port is never cut by the cast.
    c.port = static_cast<quint16>(number(port, 0, 65535));
    c.data_dir = p.value(data);
    c.prefix = p.value(prefix);
    c.web_root = p.value(web_root);
    c.hub.ping_interval_ms = static_cast<int>(number(ping_interval, 10, 600000));
    c.hub.ping_timeout_ms = static_cast<int>(number(ping_timeout, 10, 600000));
    c.hub.join_timeout_ms = static_cast<int>(number(join_timeout, 10, 600000));
    c.passwords.ops = static_cast<unsigned long long>(number(hash_ops, 1, 20));
    // Entered in KiB, stored in bytes: the default 19456 becomes 19,922,944. The cast comes before
    // the multiplication so that the product is worked out in size_t.
    c.passwords.mem_bytes = static_cast<std::size_t>(number(hash_mem, 8, 4 * 1024 * 1024)) * 1024u;
    c.database.sync_every_commit = p.isSet(sync_commits);
    // number() returns a qint64, so the product is worked out in 64 bits. The largest accepted
    // value, 1,048,576 MiB, gives 2^40 bytes, far beyond an int.
    c.database.wal_limit_bytes = number(wal_limit, 1, 1024 * 1024) * 1024 * 1024;
    // Writes through the member pointer of the row with the same index: --limit-chat 30 is option
    // 3, whose row points at chat_per_user, so that field becomes 30.
    for (size_t i = 0; i < limit_options.size(); ++i)
        c.limits.*limits[i].field = static_cast<int>(number(limit_options[i], 0, 1'000'000));
    c.hash_queue.waiting = static_cast<int>(number(hash_queue, 1, 1'000'000));
    c.hash_queue.workers = static_cast<int>(number(password_workers, 0, 256));
    // Days to milliseconds in 64 bits: 30 days are 2,592,000,000 ms, already more than a 32-bit
    // int holds.
    c.session_idle_ms = number(session_idle, 1, 3650) * 24 * 60 * 60 * 1000;
    c.seat_hold_ms = number(seat_hold, 0, 24 * 60 * 60) * 1000;
    c.contribution_wait_ms = number(contribution_wait, 0, 60000);
    // --pg-host alone decides for PostgreSQL. The other pg options are read only inside this
    // branch and have no effect without it, and --pg-port is not range-checked either.
    if (p.isSet(pg_host)) {
        c.database.driver = QStringLiteral("QPSQL");
        c.database.host = p.value(pg_host);
        c.database.port = static_cast<int>(number(pg_port, 1, 65535));
        c.database.database = p.value(pg_db);
        c.database.user = p.value(pg_user);
        // The password comes from the environment, never from the command line.
        c.database.password = qEnvironmentVariable("VORTA_PG_PASSWORD");
    }
    if (p.isSet(redis)) {
        c.redis = parse_redis_address(p.value(redis));
        if (!c.redis) {
            out.ok = false;
            out.message = QStringLiteral("invalid value for --redis: %1").arg(p.value(redis));
        } else if (!p.isSet(pg_host)) {
            // Each process on its own SQLite file would not see the others' changes at all.
            out.ok = false;
            // Needs the check of --pg-host rather than of the driver's name, but either way the
            // address has to parse first; a bad address is reported instead of this.
            out.message = QStringLiteral("--redis runs one process of a cluster, whose "
                                         "processes share a PostgreSQL store: give --pg-host");
        }
    }
    c.leases.lease_ms = number(lease_ms, 200, 3600000);
    c.leases.renew_ms = static_cast<int>(number(lease_renew_ms, 50, 600000));
    // Tests the two values together, whichever of them was given: --lease-ms 10000 passes with a
    // renewal of 5000 but not with 5001. Shortening the lease alone can fail against the default
    // renewal, so the two are best changed as a pair.
    if (c.leases.renew_ms * 2 > c.leases.lease_ms) {
        out.ok = false;
        out.message = QStringLiteral("--lease-renew-ms must be at most half of --lease-ms, so "
                                     "that a late renewal still comes in time");
    }
    c.advertise_host = p.value(advertise);
    c.presence_beat.beat_ms = static_cast<int>(number(presence_beat, 50, 600000));
    c.front_limits.request_timeout_ms = static_cast<int>(number(request_timeout, 100, 3600000));
    c.front_limits.max_connections_per_address = static_cast<int>(number(per_address, 0, 1000000));
    c.front_limits.cap_loopback = p.isSet(cap_loopback);
    c.front_limits.socket_writers = static_cast<int>(number(socket_writers, 1, 64));
    // The comparison is exact, so "Epoll" or an empty value is refused.
    if (p.value(event_loop) == u"epoll" || p.value(event_loop) == u"qt") {
        out.epoll_loop = p.value(event_loop) == u"epoll";
    } else {
        out.ok = false;
        out.message = QStringLiteral("invalid value for --event-loop: %1").arg(p.value(event_loop));
    }
    out.grant_admin = p.value(grant);
    out.behind_proxy = p.isSet(behind_proxy);
    // This option has no default, so reading it unasked would fail on an empty string. The minimum
    // of 1 keeps a given limit apart from 0, which stands for not asked.
    if (p.isSet(open_tables))
        out.max_open_tables =
            static_cast<int>(number(open_tables, 1, Lobby::max_open_tables_by_command));
    return out;
}

// Builds the text only and prints nothing. It reads just the address and the proxy flag, so it
// means something only for options that parsed with ok true.
QString plain_listener_warning(const ServerOptions& options) {
    const QHostAddress& a = options.config.address;
    if (options.behind_proxy || a.isLoopback()) return {};
    return QStringLiteral(
               "vorta-server: warning: listening on %1 without TLS, so the passwords and "
               "sign-in tokens of clients on other machines would cross the network in "
               "the clear; put a TLS proxy in front (README, \"Running a server\") and "
               "start with --behind-proxy")
        .arg(a.toString());
}

} // namespace vorta::server
