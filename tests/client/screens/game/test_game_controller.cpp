#include "fixture.h"
#include <QTest>
class TestGameController : public QObject {
    Q_OBJECT
};
QTEST_MAIN(TestGameController)
#include "test_game_controller.moc"
