#pragma once
// The user's friends: a request sent by user name, the requests that came with KABUL and RET,
// the friends with SİL and ENGELLE, and those blocked with ENGELİ KALDIR. Each answer of the
// server draws the lists anew.

#include "client/app/screen_host.h"
#include "online_context.h"
#include "online_style.h"

#include <QJsonObject>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace vorta {

class StatusLine;

class FriendsScreen : public OnlinePage {
    Q_OBJECT
public:
    FriendsScreen(ScreenHost& host, OnlineContext& ctx, QWidget* parent = nullptr);
    ~FriendsScreen() override;

    // For tests and screenshots.
    QLineEdit* name_field() const { return _name; }
    QPushButton* send_button() const { return _send; }
    QWidget* lists() const { return _lists; }
    QString status_text() const;
    // The lists have come since the last change.
    bool drawn() const { return _drawn; }

private:
    void reload();
    void draw(const QJsonObject& lists);
    void send_request();
    // Runs one change and draws the lists anew after it.
    void change(const QString& method, const QString& path);

    ScreenHost& _host;
    OnlineContext& _ctx;
    StatusLine* _status = nullptr;
    QLineEdit* _name = nullptr;
    QPushButton* _send = nullptr;
    QWidget* _lists = nullptr;
    QVBoxLayout* _lists_layout = nullptr;
    bool _drawn = false;
};

} // namespace vorta
