// The friends screen of two people against the real server: a request by user name, accepted
// on the other side; a block there, after which the blocked person's new request is answered
// as any other and never shows to the one who blocked; the block lifted.

#include "client/screens/friends/friends_screen.h"
#include "client/screens/friends/friends_texts.h"
#include "online_fixture.h"

#include <QLineEdit>
#include <QPushButton>

using namespace vorta;
using namespace vorta::test;

namespace {

FriendsScreen* open_friends(Player& p, const SignIn& who) {
    p.sign_in(who);
    p.open(ScreenId::Friends);
    auto* screen = p.screen<FriendsScreen>();
    if (!screen || !QTest::qWaitFor([&] { return screen->drawn(); }, 10000)) return nullptr;
    return screen;
}

// The names listed under a section's title, up to the next title.
QStringList section(const FriendsScreen* s, const char* title) {
    const QStringList texts = label_texts(s->lists());
    QStringList out;
    const qsizetype at = texts.indexOf(QString::fromUtf8(title));
    for (qsizetype i = at + 1; at >= 0 && i < texts.size(); ++i) {
        if (texts[i] == u8(friends_texts::REQUESTS_IN) || texts[i] == u8(friends_texts::FRIENDS) ||
            texts[i] == u8(friends_texts::REQUESTS_OUT) || texts[i] == u8(friends_texts::BLOCKED))
            break;
        if (texts[i] != u8(friends_texts::NONE)) out << texts[i];
    }
    return out;
}

void ask(FriendsScreen* s, const QString& name) {
    s->name_field()->setText(name);
    click(s->send_button());
}

// Presses the section's button `text` on the row of `user_id`.
bool press(FriendsScreen* s, const char* text, const QString& user_id) {
    for (QPushButton* b : s->lists()->findChildren<QPushButton*>())
        if (b->text() == u8(text) && b->property("userId").toString() == user_id) {
            click(b);
            return true;
        }
    return false;
}

} // namespace

class TestFriendsScreen : public QObject {
    Q_OBJECT
    std::unique_ptr<TestServer> _server;

private slots:
    void init() {
        _server = std::make_unique<TestServer>();
        QVERIFY(_server->start());
    }
    void cleanup() { _server.reset(); }

    void request_accept_block_between_two_people() {
        const SignIn ali = sign_up(*_server, "ali"), veli = sign_up(*_server, "veli");
        Player a(*_server, "a"), v(*_server, "v");
        FriendsScreen* fa = open_friends(a, ali);
        QVERIFY(fa);
        ask(fa, "kimse");
        QTRY_VERIFY(fa->status_text().startsWith(u8(friends_texts::FAILED)));
        ask(fa, "veli");
        QTRY_COMPARE(fa->status_text(), u8("veli kişisine istek gönderildi"));
        QTRY_COMPARE(section(fa, friends_texts::REQUESTS_OUT), QStringList{"veli"});

        FriendsScreen* fv = open_friends(v, veli);
        QVERIFY(fv);
        QCOMPARE(section(fv, friends_texts::REQUESTS_IN), QStringList{"ali"});
        QVERIFY(press(fv, friends_texts::ACCEPT, ali.id()));
        QTRY_COMPARE(section(fv, friends_texts::FRIENDS), QStringList{"ali"});
        QVERIFY(section(fv, friends_texts::REQUESTS_IN).isEmpty());

        // Veli blocks Ali: no longer friends, on both sides.
        QVERIFY(press(fv, friends_texts::BLOCK, ali.id()));
        QTRY_COMPARE(section(fv, friends_texts::BLOCKED), QStringList{"ali"});
        QVERIFY(section(fv, friends_texts::FRIENDS).isEmpty());
        a.open(ScreenId::Friends);
        fa = a.screen<FriendsScreen>();
        QTRY_VERIFY(fa->drawn());
        QVERIFY(section(fa, friends_texts::FRIENDS).isEmpty());
        // Ali's new request reads as sent, and never reaches Veli.
        ask(fa, "veli");
        QTRY_COMPARE(fa->status_text(), u8("veli kişisine istek gönderildi"));
        v.open(ScreenId::Friends);
        fv = v.screen<FriendsScreen>();
        QTRY_VERIFY(fv->drawn());
        QVERIFY(section(fv, friends_texts::REQUESTS_IN).isEmpty());
        // Lifted, the block is gone; a request asked for now comes through.
        QVERIFY(press(fv, friends_texts::UNBLOCK, ali.id()));
        QTRY_VERIFY(section(fv, friends_texts::BLOCKED).isEmpty());
        a.open(ScreenId::Friends);
        fa = a.screen<FriendsScreen>();
        QTRY_VERIFY(fa->drawn());
        ask(fa, "veli");
        QTRY_COMPARE(fa->status_text(), u8("veli kişisine istek gönderildi"));
        v.open(ScreenId::Friends);
        fv = v.screen<FriendsScreen>();
        QTRY_VERIFY(fv->drawn());
        QCOMPARE(section(fv, friends_texts::REQUESTS_IN), QStringList{"ali"});
        v.window.resize(540, 960);
        QTest::qWait(50); // layouts settle; nothing here waits on time
        QVERIFY(v.window.grab().save(QStringLiteral(VORTA_SCREENSHOT_DIR "/friends_540x960.png")));
    }
};

QTEST_MAIN(TestFriendsScreen)
#include "test_friends_screen.moc"
