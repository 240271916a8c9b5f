// Vorta: the window, the start-up routing and the screens it leads to.

#include "client/app/app_window.h"
#include "client/app/font_chain.h"
#include "client/offline/paint/offline_screen.h"
#include "client/screens/main_screen.h"
#include "client/screens/online_context.h"
#include "client/screens/screen_clock.h"
#include "client/screens/screen_registry.h"
#include "client/services/online_services.h"
#include "client/services/table_link.h"

#include <QApplication>

#ifdef VORTA_WEB_PAGE
#include "client/app/web_page.h"
#endif

using namespace vorta;

int main(int argc, char** argv) {
    const QStringList all_args = [&] {
        QStringList l;
        for (int i = 0; i < argc; ++i)
            l << QString::fromLocal8Bit(argv[i]);
        return l;
    }();
#ifdef VORTA_WEB_PAGE
    web::prepare_platform();
#endif
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vorta"));
#ifdef VORTA_WEB_PAGE
    web::add_fonts();
    web::keep_files();
    web::follow_text_focus();
#endif
    fonts::apply_to_application();

    // The services come first: the stored sign-in, Net, then the store.
    services::OnlineServices services(all_args);
    // Opened by a private table's link: the lobby sits the user there once signed in.
    services.state.pending_table_code = services::table_link::code_at_start(
        QApplication::arguments(), services::table_link::page_address());
    QtScreenClock clock;
    OnlineContext online{services.auth, services.net, services.state, clock};
    // The offline setup choices keep their last value while the program runs.
    SetupChoices offline_setup;

    AppWindow window;
    register_online_screens(window, online);
    window.register_screen(ScreenId::Offline, [&offline_setup](ScreenHost& host) -> QWidget* {
        return make_offline_screen(host, offline_setup);
    });
    HostRouter router(window);
    services.state.set_router(&router);
    // The channel answers pings and reads events whatever screen is shown.
    services.ticker.start(services::ChannelTicker::idle_interval_ms);
    window.fit_to_screen();
    window.show();

    // QApplication::arguments() is what the platform leaves for the program itself.
    Main::Routing routing{[&] { return services.auth.is_logged_in(); },
                          [&] { services.net.connect_socket(); }};
    Main::open(window, routing, all_args, QApplication::arguments());
    const int code = app.exec();
    services.state.set_router(nullptr);
    return code;
}
