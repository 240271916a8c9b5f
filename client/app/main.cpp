// Vorta: the window, the start-up routing and the screens it leads to.

#include "app/app_window.h"
#include "app/font_chain.h"
#include "offline/paint/offline_screen.h"
#include "screens/login.h"
#include "screens/main_screen.h"

#include <QApplication>

using namespace vorta;

int main(int argc, char** argv) {
    const QStringList all_args = [&] {
        QStringList l;
        for (int i = 0; i < argc; ++i)
            l << QString::fromLocal8Bit(argv[i]);
        return l;
    }();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vorta"));
    fonts::apply_to_application();

    // The offline setup choices keep their last value while the program runs.
    SetupChoices offline_setup;
    AppWindow window;
    window.register_screen(ScreenId::Login, [](ScreenHost& host) -> QWidget* {
        return new Login(host, LoginServices{});
    });
    window.register_screen(ScreenId::Offline, [&offline_setup](ScreenHost& host) -> QWidget* {
        return make_offline_screen(host, offline_setup);
    });
    window.fit_to_screen();
    window.show();

    // QApplication::arguments() is what the platform leaves for the program itself.
    Main::open(window, Main::Routing{}, all_args, QApplication::arguments());
    return app.exec();
}
