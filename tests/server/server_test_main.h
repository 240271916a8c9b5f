#pragma once
// main() of the server's test programs: they run on the event loop the server itself runs on,
// or on Qt's own when VORTA_EVENT_LOOP=qt (the server's fallback, tested as well), and on the
// store stores_under_test.h chooses.

#include "server/front/epoll_dispatcher.h"
#include "stores_under_test.h"

#include <QCoreApplication>
#include <QTest>

#define VORTA_SERVER_TEST_MAIN(TestClass)                                                          \
    int main(int argc, char** argv) {                                                              \
        if (qgetenv("VORTA_EVENT_LOOP") != "qt") vorta::server::use_epoll_event_loop();            \
        QCoreApplication app(argc, argv);                                                          \
        vorta::server::testing::TestStoreScope stores;                                             \
        if (stores.exit_code() != 0) return stores.exit_code();                                    \
        TestClass test;                                                                            \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
