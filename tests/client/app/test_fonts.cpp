// Every text the program draws must be drawable by the font chain: a missing glyph
// shows as an empty box on the table. The texts are read from the sources themselves,
// so a new text is checked the day it is written.

#include "client/app/font_chain.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace vorta;

class TestFonts : public QObject {
    Q_OBJECT
private slots:
    void chain_draws_the_signs_the_table_needs_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("turkish letters") << QString::fromUtf8("ÇĞİÖŞÜçğıöşü");
        QTest::newRow("suits") << QString::fromUtf8("♠♥♦♣");
        QTest::newRow("signs") << QString::fromUtf8("★✕↻♪✓↔→—·");
        QTest::newRow("pictographs") << QString::fromUtf8("📊🤖");
    }
    void chain_draws_the_signs_the_table_needs() {
        QFETCH(QString, text);
        QCOMPARE(fonts::missing_glyphs(text), QList<char32_t>{});
    }

    void a_missing_glyph_is_reported() {
        // A private-use code point is in no font of the chain.
        QCOMPARE(fonts::missing_glyphs(QString::fromUcs4(U"a\U000F0001b")),
                 QList<char32_t>{0xF0001});
    }

    void every_text_in_the_client_and_rules_sources_is_drawable() {
        const QString root = qEnvironmentVariable("VORTA_SOURCE_DIR");
        QVERIFY2(!root.isEmpty(), "VORTA_SOURCE_DIR is not set");
        const QRegularExpression literal(QStringLiteral("\"((?:[^\"\\\\\\n]|\\\\.)*)\""));
        int files = 0;
        QStringList failures;
        // The rules name the meld kinds and the cards that the table shows.
        for (const char* part : {"/client", "/rules"}) {
            QDirIterator it(root + part, {"*.cpp", "*.h"}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile f(path);
                QVERIFY(f.open(QIODevice::ReadOnly));
                ++files;
                const QString source = QString::fromUtf8(f.readAll());
                for (auto m = literal.globalMatch(source); m.hasNext();) {
                    const QString text = m.next().captured(1);
                    const auto missing = fonts::missing_glyphs(text);
                    for (char32_t cp : missing)
                        failures << QStringLiteral("%1: U+%2 in \"%3\"")
                                        .arg(QDir(root).relativeFilePath(path))
                                        .arg(uint(cp), 4, 16, QLatin1Char('0'))
                                        .arg(text);
                }
            }
        }
        QVERIFY(files > 0);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
    }
};

QTEST_MAIN(TestFonts)
#include "test_fonts.moc"
