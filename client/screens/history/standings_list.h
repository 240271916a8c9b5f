#pragma once
// "SIRALAMA": the standings of the ratings. The user's own place and those around it above,
// then everybody best first, a page at a time as the list is scrolled to its end.

#include "client/app/screen_host.h"
#include "online_context.h"
#include "online_style.h"

#include <QJsonObject>
#include <QString>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace vorta {

class StatusLine;

namespace history {

// A row of the standings: the place and name, then the rating ("?" while provisional) and
// the games it counts.
struct StandingRowText {
    QString head;
    QString rating;
};
StandingRowText standing_row_text(const QJsonObject& row);

class StandingsList : public OnlinePage {
    Q_OBJECT
public:
    StandingsList(ScreenHost& host, OnlineContext& ctx, QWidget* parent = nullptr);
    ~StandingsList() override;

    // For tests and screenshots.
    int rows() const { return _rows; }
    int rows_around() const { return _around_rows; }
    bool has_more() const { return !_next.isEmpty(); }
    QScrollArea* list_area() const { return _area; }
    QLabel* mine_label() const { return _mine; }
    QString status_text() const;
    void load_more();
    void take_page(const QJsonObject& result);

private:
    QWidget* make_row(const QJsonObject& row, bool mine, QWidget* parent);
    void near_end();

    ScreenHost& _host;
    OnlineContext& _ctx;
    StatusLine* _status = nullptr;
    QLabel* _mine = nullptr;
    QVBoxLayout* _around = nullptr;
    QScrollArea* _area = nullptr;
    QWidget* _list = nullptr;
    QVBoxLayout* _list_layout = nullptr;
    QLabel* _empty = nullptr;
    QString _my_id;
    QString _next;
    bool _first = true;
    bool _loading = false;
    int _rows = 0;
    int _around_rows = 0;
    int _rows_height = 0;
};

} // namespace history
} // namespace vorta
