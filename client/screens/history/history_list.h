#pragma once
// The user's finished games, newest first, a page at a time as the list is scrolled to its
// end, with the statistics over them all above them. A game's row opens its replay.

#include "client/app/screen_host.h"
#include "online_context.h"
#include "online_style.h"

#include <QJsonObject>
#include <QString>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace vorta {

class StatusLine;

namespace history {

// A line of the list: the date and table, then the placement, total and sets.
struct HistoryRowText {
    QString head;
    QString result;
};
HistoryRowText history_row_text(const QJsonObject& line);
// The statistics panel's lines.
QStringList stats_lines(const QJsonObject& stats);

class HistoryList : public OnlinePage {
    Q_OBJECT
public:
    HistoryList(ScreenHost& host, OnlineContext& ctx, QWidget* parent = nullptr);
    ~HistoryList() override;

    // For tests and screenshots.
    int rows() const { return _rows; }
    bool loading() const { return _loading; }
    bool has_more() const { return !_next.isEmpty(); }
    QScrollArea* list_area() const { return _area; }
    QLabel* stats_label() const { return _stats; }
    QString status_text() const;
    // Asks for the next page when the list is scrolled near its end.
    void load_more();
    void take_page(const QJsonObject& result);
    void take_stats(const QJsonObject& result);

private:
    void add_row(const QJsonObject& line);
    void open_replay(const QString& game_id);
    void near_end();

    ScreenHost& _host;
    OnlineContext& _ctx;
    StatusLine* _status = nullptr;
    QLabel* _stats = nullptr;
    QScrollArea* _area = nullptr;
    QWidget* _list = nullptr;
    QVBoxLayout* _list_layout = nullptr;
    QLabel* _empty = nullptr;
    QString _next;      // the next page's cursor; empty after the last
    bool _first = true; // no page has come yet
    bool _loading = false;
    int _rows = 0;
    int _rows_height = 0;
};

} // namespace history
} // namespace vorta
