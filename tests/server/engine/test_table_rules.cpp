// A table's rules are checked once, the same way for a new game and a stored one: a value out
// of range deals no game and restores none, and is never replaced by a default.

#include "server/engine/game.h"
#include "server/engine/texts.h"

#include <QJsonDocument>
#include <QTest>

using namespace vorta::engine;

// Tries one rule value at a time on both ways into a game, Game::create() and Game::from_json().
// Each row names a field, a value and the refusal expected, and an empty refusal means that both
// ways must accept the value. The stored half starts from a valid game's text and changes only
// that field, so a refusal can come from nothing else.
class TestTableRules : public QObject {
    Q_OBJECT

private slots:
    void refused_values_deal_and_restore_nothing_data();
    void refused_values_deal_and_restore_nothing();
};

void TestTableRules::refused_values_deal_and_restore_nothing_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("refusal"); // empty: the value holds
    // Puts the lowest and highest allowed values into the refusal's text, so the rows also check
    // the limits a person is told.
    const auto text = [](const char* t, const char* lo, const char* hi) {
        return QString::fromStdString(texts::fill(t, {lo, hi}));
    };
    const QString sets = text(texts::BAD_SET_COUNT, "1", "20");
    const QString baraj = text(texts::BAD_BARAJ, "1", "500");
    const QString secs = text(texts::BAD_MOVE_SECS, "5", "600");
    // The limits themselves hold and their neighbours do not: 1 and 20 sets are accepted, 0 and 21
    // refused.
    QTest::newRow("setCount 1") << "setCount" << 1 << QString();
    QTest::newRow("setCount 20") << "setCount" << 20 << QString();
    QTest::newRow("setCount 0") << "setCount" << 0 << sets;
    QTest::newRow("setCount 21") << "setCount" << 21 << sets;
    QTest::newRow("baraj 500") << "baraj" << 500 << QString();
    QTest::newRow("baraj 501") << "baraj" << 501 << baraj;
    QTest::newRow("baraj 0") << "baraj" << 0 << baraj;
    QTest::newRow("moveSecs 5") << "moveSecs" << 5 << QString();
    QTest::newRow("moveSecs 601") << "moveSecs" << 601 << secs;
}

void TestTableRules::refused_values_deal_and_restore_nothing() {
    QFETCH(QString, field);
    QFETCH(int, value);
    QFETCH(QString, refusal);
    TableRules rules;
    // The other rules keep their defaults. The same field name serves as the key in the stored
    // rules below.
    if (field == u"setCount") rules.set_count = value;
    if (field == u"baraj") rules.baraj = value;
    if (field == u"moveSecs") rules.move_secs = value;
    std::string why;
    // The reason starts empty and must stay empty when the game is dealt, which is how it can be
    // compared with the row's refusal either way.
    const std::optional<Game> dealt = Game::create(rules, {}, 7, 1'000'000, &why);
    QCOMPARE(QString::fromStdString(why), refusal);
    QCOMPARE(dealt.has_value(), refusal.isEmpty());

    // The same value in a stored game.
    QJsonObject stored =
        QJsonDocument::fromJson(Game::create({}, {}, 7, 1'000'000)->to_text()).object();
    QJsonObject stored_rules = stored.value("rules").toObject();
    stored_rules[field] = value;
    // The changed rules are a copy, so without this line the stored game would keep its old ones.
    stored["rules"] = stored_rules;
    QString error;
    const std::optional<Game> restored = Game::from_json(stored, &error);
    QCOMPARE(restored.has_value(), refusal.isEmpty());
    // The whole rules object is compared, so a value quietly replaced on restoring would show up
    // here.
    if (restored)
        QCOMPARE(QJsonDocument::fromJson(restored->to_text()).object().value("rules"),
                 stored_rules);
    else
        QCOMPARE(error, refusal);
}

QTEST_GUILESS_MAIN(TestTableRules)
#include "test_table_rules.moc"
