// Sounds: the preference file, clips that are missing or broken, the on/off switch, which
// event plays which clip, and the packaged clips through the real Qt output (which must stay
// silent and quick on a machine without an audio device).
#include "client/offline/qt_sfx_backend.h"
#include "fixture.h"

#include <QAudioBuffer>
#include <QAudioDecoder>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>

using namespace vorta;
using namespace vorta::test;

namespace {
// Collects the console lines written while it lives.
struct ConsoleCapture {
    // Qt takes the message handler as a plain function pointer, so the lambda cannot capture
    // anything and reaches the list through this static. That allows one living capture at a time:
    // an inner one would set the pointer to null on leaving while the outer handler is installed
    // again.
    static inline QStringList* lines = nullptr;
    QStringList got;
    QtMessageHandler previous;
    ConsoleCapture() {
        // Set before the handler is installed, because a message may arrive as soon as it is.
        // Captured lines are not passed on to the previous handler.
        lines = &got;
        previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& m) { lines->append(m); });
    }
    ~ConsoleCapture() {
        // The reverse order of the constructor: the lambda is out of use before its list pointer
        // becomes null.
        qInstallMessageHandler(previous);
        lines = nullptr;
    }
    QStringList starting(const QString& prefix) const {
        QStringList out;
        for (const QString& l : got)
            if (l.startsWith(prefix)) out << l;
        return out;
    }
};

QString source_clips() {
    return qEnvironmentVariable("VORTA_SOURCE_DIR") + "/client/offline/audio/";
}

// A failing QVERIFY returns from this helper only. The test is marked as failed, but its body runs
// on without the file.
void write_file(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The marker keeps a file that cannot be opened apart from one that is there but empty, which
// gives an empty array.
QByteArray read_file(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

// Builds a game with a fixed seed whose preference file lives in data_dir. The game holds a bare
// pointer to the backend, so callers declare the backend before the game and it is destroyed after
// it. A null backend is accepted as well.
std::unique_ptr<OfflineGame> game_in(const QString& data_dir, SfxBackend* sfx,
                                     const QString& clips = QString()) {
    OfflineGame::Options o;
    o.seed = 3;
    o.sfx = sfx;
    o.sfx_dir = clips;
    o.data_dir = data_dir;
    o.log_enabled = false;
    return std::make_unique<OfflineGame>(o);
}

std::vector<Card> plain_hand() {
    return cds(
        {"Kc", "2s", "9d", "4h", "Ah", "6c", "10s", "3d", "8h", "Qd", "5s", "7s", "Jc", "9h"});
}
} // namespace

class TestSfx : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs this slot with the one of the same name without _data and runs that one once
    // for each row. Sound is off only when the first line, without its surrounding blanks, is
    // exactly 0.
    void preference_is_read_from_the_first_line_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("sound_on");
        // The content column is not used in this row, since no file is written.
        QTest::newRow("no file: on") << false << QByteArray() << true;
        QTest::newRow("0") << true << QByteArray("0\n") << false;
        QTest::newRow("blanks around 0") << true << QByteArray(" 0 \n") << false;
        QTest::newRow("1") << true << QByteArray("1\n") << true;
        QTest::newRow("no") << true << QByteArray("no\n") << true;
        QTest::newRow("empty line") << true << QByteArray("\n") << true;
        QTest::newRow("empty file") << true << QByteArray() << true;
        QTest::newRow("only the first line counts") << true << QByteArray("0\n1\n") << false;
        // The line is compared as text, not as a number: 00 has the value zero and still leaves
        // sound on.
        QTest::newRow("00") << true << QByteArray("00\n") << true;
    }
    void preference_is_read_from_the_first_line() {
        QFETCH(bool, present);
        QFETCH(QByteArray, content);
        QFETCH(bool, sound_on);
        QTemporaryDir dir;
        // Has to come before the game is built, because the preference is read and applied while
        // the game starts.
        if (present) write_file(dir.filePath("ayarlar.cfg"), content);
        RecordingSfx sfx;
        auto g = game_in(dir.path(), &sfx, source_clips());
        QCOMPARE(g->sound_on, sound_on);
        // Applied at start: the output is muted exactly while sound is off.
        QCOMPARE(sfx.muted, !sound_on);
    }

    void sound_button_flips_applies_and_saves() {
        QTemporaryDir dir;
        RecordingSfx sfx;
        auto g = game_in(dir.path(), &sfx, source_clips());
        const QString cfg = dir.filePath("ayarlar.cfg");
        // Starting a game with no preference file does not create one, so the file read further
        // down can only come from the button press.
        QVERIFY(!QFile::exists(cfg));
        deal_hand(*g, plain_hand());
        // The button's area is set by hand so that the press has a known target: the rectangle
        // spans 900 to 960 and 40 to 100, which puts its centre at (930, 70).
        g->hits.sound_btn = QRectF(900, 40, 60, 60);
        press_at(*g, QPointF(930, 70));
        QVERIFY(!g->sound_on);
        QVERIFY(sfx.muted);
        // Switching off stops the clips one by one, which gives one stop for each entry of the
        // table, besides muting the output.
        QCOMPARE(sfx.stops, int(std::size(Sfx::FILES)));
        // The first game is still alive here, so the choice is saved at the press and not when the
        // game closes.
        QCOMPARE(read_file(cfg), QByteArray("0\n"));
        // A later start reads it back.
        QCOMPARE(game_in(dir.path(), nullptr)->sound_on, false);
        press_at(*g, QPointF(930, 70));
        QVERIFY(g->sound_on && !sfx.muted);
        QCOMPARE(read_file(cfg), QByteArray("1\n"));
    }

    void unwritable_preference_changes_nothing_else() {
        QTemporaryDir dir;
        // The data folder cannot exist: a file stands where it would be.
        write_file(dir.filePath("blocker"), "x");
        const QString data = dir.filePath("blocker/data");
        // Sound starts on, as with a missing file. The toggle below cannot save, yet it must still
        // change the state in memory.
        auto g = game_in(data, nullptr);
        QVERIFY(g->sound_on);
        g->toggle_sound();
        QVERIFY(!g->sound_on);
        QVERIFY(!QFile::exists(data + "/ayarlar.cfg"));
    }

    void missing_and_broken_clips_are_skipped_with_a_console_line() {
        QTemporaryDir clips;
        for (const Sfx::Clip& c : Sfx::FILES)
            QVERIFY(QFile::copy(source_clips() + c.file, clips.filePath(c.file)));
        QVERIFY(QFile::remove(clips.filePath("clock-tick.wav")));
        // Removed before it is written anew, because QFile::copy also copies the permissions: with
        // a read-only source, opening the copy for writing would fail.
        QVERIFY(QFile::remove(clips.filePath("card-flip.mp3")));
        write_file(clips.filePath("card-flip.mp3"), "this is no sound at all");
        // The slash belongs to the folder value, since clip paths and the expected console lines
        // are formed by putting the file name straight after it.
        const QString dir = clips.path() + "/";
        RecordingSfx sfx;
        QTemporaryDir data;
        std::unique_ptr<OfflineGame> g;
        QStringList missing, broken;
        {
            // The capture covers only the start of the game, when the clips are loaded. The game
            // and both lists are declared outside the block because they are needed after the
            // capture ends.
            ConsoleCapture console;
            g = game_in(data.path(), &sfx, dir);
            missing = console.starting("SES YOK: ");
            broken = console.starting("SES YÜKLENEMEDİ: ");
        }
        QCOMPARE(missing, QStringList{"SES YOK: " + dir + "clock-tick.wav"});
        QCOMPARE(broken, QStringList{"SES YÜKLENEMEDİ: " + dir + "card-flip.mp3"});
        // Seven clips less the missing one and the broken one.
        QCOMPARE(g->sfx_players.size(), size_t(5));
        // The ids tick and throw belong to the two clips that were skipped. Playing them must do
        // nothing, so only draw reaches the backend.
        Sfx::play(*g, "tick");
        Sfx::play(*g, "throw");
        Sfx::play(*g, "draw");
        QCOMPARE(sfx.order, std::vector<QString>{"draw"});
    }

    void play_needs_sound_on_and_restarts_its_own_clip() {
        QTemporaryDir data;
        RecordingSfx sfx;
        auto g = game_in(data.path(), &sfx, source_clips());
        QCOMPARE(g->sfx_players.size(), size_t(7));
        Sfx::play(*g, "meld");
        Sfx::play(*g, "meld");
        // An id without a clip must be ignored and must not count as a play of another clip.
        Sfx::play(*g, "unknown id");
        QCOMPARE(sfx.count("meld"), 2);
        // Set directly and not through toggle_sound, so the backend is not muted here. The silence
        // below therefore shows that Sfx::play checks the switch itself.
        g->sound_on = false;
        Sfx::play(*g, "meld");
        QCOMPARE(sfx.count("meld"), 2);
    }

    void game_events_play_their_clips() {
        QTemporaryDir data;
        RecordingSfx sfx;
        auto g = game_in(data.path(), &sfx, source_clips());
        // With a single set in the game, the new_set call at the end leads to the final table
        // instead of another deal.
        g->set_count = 1;
        deal_hand(*g, plain_hand());
        // While a meld lies on the table, a card that fits it can be refused as a throw. An empty
        // table makes the first card of the hand throwable.
        g->melds.clear();
        g->on_button(ButtonId::DrawDeck);
        QCOMPARE(sfx.order, std::vector<QString>{"draw"});
        g->selected = at(*g, 0, 0);
        g->on_button(ButtonId::Throw);
        QCOMPARE(sfx.order.back(), QStringLiteral("throw"));
        // Three bot turns: each throws, none of their draws sounds.
        for (int i = 0; i < 3 && g->current != 0 && !g->set_over; ++i)
            g->update(OfflineGame::AI_DELAY);
        QCOMPARE(sfx.count("draw"), 1);
        // Two is the person's throw and at least one bot's. The number is not fixed at four
        // because the set may end before the third bot has played.
        QVERIFY(sfx.count("throw") >= 2);
        g->end_set(QStringLiteral("Deste bitti"));
        QCOMPARE(sfx.order.back(), QStringLiteral("setend"));
        // The only set is over, so this opens the final table, which plays setend a second time.
        g->new_set();
        QVERIFY(g->show_final);
        QCOMPARE(sfx.count("setend"), 2);
    }

    void packaged_clips_play_through_qt_without_blocking() {
        QtSfxBackend backend;
        QTemporaryDir data;
        std::unique_ptr<OfflineGame> g;
        QStringList lines;
        {
            ConsoleCapture console;
            g = game_in(data.path(), &backend);
            // This prefix matches both the line for a missing clip and the one for a broken clip,
            // so the empty list below rules out both.
            lines = console.starting("SES ");
        }
        QCOMPARE(lines, QStringList());
        QCOMPARE(g->sfx_players.size(), size_t(7));
        // Starts each clip three times with no wait in between, so clips are restarted while
        // earlier starts may still be running.
        for (int round = 0; round < 3; ++round)
            for (const Sfx::Clip& c : Sfx::FILES)
                Sfx::play(*g, c.id);
        QCoreApplication::processEvents();
        // The first toggle mutes and stops the clips just started, the second switches sound back
        // on. The events processed afterwards let Qt deliver what it has queued, device errors
        // included.
        g->toggle_sound();
        g->toggle_sound();
        QCoreApplication::processEvents();
        QVERIFY(g->sound_on);
    }

    void packaged_clips_decode_to_sound_data() {
        QTest::addColumn<QString>("file");
        for (const Sfx::Clip& c : Sfx::FILES)
            QTest::newRow(c.file) << QString::fromLatin1(c.file);
    }
    void packaged_clips_decode_to_sound() {
        QFETCH(QString, file);
        QtSfxBackend backend; // registers the packaged resources
        // Declared before the decoder and so destroyed after it, because the decoder reads from
        // this open device without owning it.
        QFile clip(QString::fromLatin1(Sfx::DIR) + file);
        QVERIFY(clip.open(QIODevice::ReadOnly));
        QVERIFY(Sfx::looks_playable(clip.fileName()));
        QAudioDecoder decoder;
        // A machine without a decoder says nothing about the clips, so the row is skipped and not
        // failed.
        if (!decoder.isSupported()) QSKIP("no audio decoder on this machine");
        decoder.setSourceDevice(&clip);
        long frames = 0;
        double peak = 0;
        // Adds up the length and keeps the loudest sample over the buffers. Frames count moments
        // in time, while samples count each channel apart, so the loop runs over samples. The byte
        // offset is the index times the sample size: sample 5 of 16-bit sound starts at byte 10.
        connect(&decoder, &QAudioDecoder::bufferReady, this, [&] {
            const QAudioBuffer b = decoder.read();
            frames += b.frameCount();
            const QAudioFormat f = b.format();
            for (int i = 0; i < b.sampleCount(); ++i)
                peak = std::max(peak, std::fabs(double(f.normalizedSampleValue(
                                          b.constData<char>() + i * f.bytesPerSample()))));
        });
        // Both spies are in place before start, so a signal sent during start is recorded too.
        QSignalSpy finished(&decoder, &QAudioDecoder::finished);
        QSignalSpy failed(&decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error));
        decoder.start();
        // Either signal ends the decoding; waiting on one alone would sit out a failure.
        QEventLoop loop;
        connect(&decoder, &QAudioDecoder::finished, &loop, &QEventLoop::quit);
        connect(&decoder, qOverload<QAudioDecoder::Error>(&QAudioDecoder::error), &loop,
                &QEventLoop::quit);
        // An upper limit of 20 seconds for a decoder that sends neither signal. Both spies are
        // then empty and the check after the loop fails.
        QTimer::singleShot(20000, &loop, &QEventLoop::quit);
        // If a signal came before the loop runs, its quit has no effect on the later exec, which
        // would then sit until the time limit.
        if (finished.isEmpty() && failed.isEmpty()) loop.exec();
        QVERIFY(!finished.isEmpty() || !failed.isEmpty());
        QVERIFY2(failed.isEmpty(), qPrintable(decoder.errorString()));
        // At least some tens of milliseconds of audible sound.
        QVERIFY2(frames > 500, qPrintable(QString::number(frames)));
        // The peak is measured against a full scale of 1, so a clip that decodes to silence or
        // near silence fails here although its length is right.
        QVERIFY2(peak > 0.05, qPrintable(QString::number(peak)));
    }
};

// Runs with a core application only, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestSfx)
#include "test_sfx.moc"
