#pragma once
// The administrator's table manager: every table with its status, rules, creator,
// seats and age, the open count against the limit, and a guarded delete. It polls
// every 5.0 s; the server, not this screen, decides who may see the list.

#include "client/app/screen_host.h"
#include "online_context.h"
#include "online_style.h"
#include "widgets.h"

#include <QJsonArray>
#include <QPointer>
#include <memory>

class QScrollArea;
class QVBoxLayout;

namespace vorta {

class StatusLine;

class Admin : public OnlinePage {
    Q_OBJECT
public:
    Admin(ScreenHost& host, OnlineContext& ctx, QWidget* parent = nullptr);

    // For tests and screenshots.
    QString status_text() const;
    QPushButton* closed_toggle() const { return _toggle; }
    QPushButton* refresh_button() const { return _refresh; }
    QPushButton* lobby_button() const { return _lobby; }
    QWidget* table_list() const { return _list; }
    Overlay* confirmation() const { return _confirm_layer; }
    QPushButton* confirm_yes() const { return _confirm_yes; }
    QPushButton* confirm_no() const { return _confirm_no; }

    void refresh();

protected:
    void apply_unit() override;

private:
    void rebuild();
    QWidget* make_row(const services::TableDoc& table, QWidget* parent);
    void confirm_delete(const services::TableDoc& table);
    void delete_table(const QString& table_id);
    void set_status(const QString& text);

    ScreenHost& _host;
    OnlineContext& _ctx;
    bool _show_closed = false;
    QJsonArray _tables;
    bool _busy = false;
    QPointer<Overlay> _confirm_layer;
    QPointer<QPushButton> _confirm_yes;
    QPointer<QPushButton> _confirm_no;

    QVBoxLayout* _column = nullptr;
    StatusLine* _status = nullptr;
    QPushButton* _toggle = nullptr;
    QPushButton* _refresh = nullptr;
    QPushButton* _lobby = nullptr;
    QScrollArea* _area = nullptr;
    QWidget* _list = nullptr;
    std::unique_ptr<ClockTimer> _timer;
};

} // namespace vorta
