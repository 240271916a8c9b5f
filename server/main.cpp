#include "server/front/epoll_dispatcher.h"
#include "server_app.h"
#include "server_options.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The kernel grows a process's descriptor table as more sockets open (at 256, 512, 1024, ...),
// and in a process with threads each growth waits for every processor to pass a quiescent
// point: under load the accepting thread stood still for hundreds of milliseconds. Grown once
// here, before any thread starts, it never needs to grow while serving.
void reserve_descriptor_table() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < 2) return;
    const int highest = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 65536) - 1);
    if (dup2(STDERR_FILENO, highest) == highest) close(highest);
}

// The password workers map and unmap argon2id's 19 MiB at every hash, each time taking the
// process's memory map lock for writing. An event loop that asks the kernel for memory
// meanwhile (growing or trimming the heap, mapping a large buffer) waits behind them, tens of
// milliseconds a time under a crowd of sign-ins. So the loop's heap grows in large steps,
// is not handed back at every free, and serves large buffers from itself too.
void keep_loop_memory_at_hand() {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TOP_PAD, 16 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024 * 1024);
}

// A process of a cluster that is told to stop (SIGTERM, as a deploy or an operator does) first
// lets go of its tables, so that the others take them at once instead of after their leases
// run out. The signal only writes a byte; the event loop does the rest.
int stop_pipe[2] = {-1, -1};

void on_stop_signal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(stop_pipe[1], &byte, 1);
}

bool hand_over_on_stop(vorta::server::ServerApp& server, QCoreApplication& app) {
    if (pipe2(stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    auto* notifier = new QSocketNotifier(stop_pipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [&server, &app, notifier] {
        notifier->setEnabled(false);
        server.hand_over();
        app.quit();
    });
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(SIGTERM, &action, nullptr) == 0 && sigaction(SIGINT, &action, nullptr) == 0;
}

} // namespace

int main(int argc, char** argv) {
    reserve_descriptor_table();
    keep_loop_memory_at_hand();
    // The event loop is chosen before the application exists, so the options are read from
    // the plain arguments.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    vorta::server::ServerOptions options = vorta::server::parse_options(arguments);
    // With a thousand sockets open, an event loop that polls them all on every turn spends
    // most of the server's time asking. Failing epoll, Qt's plain Unix loop still beats the
    // GLib one, and the server needs nothing that GLib integration offers.
    if (!(options.epoll_loop && vorta::server::use_epoll_event_loop()) &&
        qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vorta-server"));
    if (!options.ok || options.exit_now) {
        std::fprintf(options.ok ? stdout : stderr, "%s\n", qPrintable(options.message));
        return options.ok ? 0 : 2;
    }
    vorta::server::ServerApp server(options.config);
    if (!options.grant_admin.isEmpty()) {
        if (!server.start(false)) {
            std::fprintf(stderr, "vorta-server: %s\n", qPrintable(server.error()));
            return 1;
        }
        if (!server.accounts().grant_admin(options.grant_admin)) {
            std::fprintf(stderr, "vorta-server: no user named %s\n",
                         qPrintable(options.grant_admin));
            return 1;
        }
        std::printf("%s is now an administrator\n", qPrintable(options.grant_admin));
        return 0;
    }
    if (options.max_open_tables > 0) {
        if (!server.start(false)) {
            std::fprintf(stderr, "vorta-server: %s\n", qPrintable(server.error()));
            return 1;
        }
        const auto set = server.lobby().set_max_open_tables(
            options.max_open_tables, vorta::server::Lobby::max_open_tables_by_command);
        if (!set.ok()) {
            std::fprintf(stderr, "vorta-server: %s\n", qPrintable(set.refusal().error));
            return 1;
        }
        std::printf("at most %d open tables\n", options.max_open_tables);
        return 0;
    }
    if (!server.start()) {
        std::fprintf(stderr, "vorta-server: %s\n", qPrintable(server.error()));
        return 1;
    }
    if (server.leases() && !hand_over_on_stop(server, app))
        std::fprintf(stderr, "vorta-server: cannot catch SIGTERM: a stop leaves the tables to "
                             "the others only once their leases run out\n");
    const QString warning = vorta::server::plain_listener_warning(options);
    if (!warning.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(warning));
    std::printf("vorta-server listening on %s:%u\n", qPrintable(options.config.address.toString()),
                server.port());
    std::fflush(stdout);
    return app.exec();
}
