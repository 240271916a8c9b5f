#pragma once
// The boxes drawn over the table view: the warning box that shows the status line, the
// surrender and open confirmations, and the choice among several lay-off places. Each
// confirmation keeps what it shows and is opened by the controller through its hooks; the
// texts they show are plain functions so that tests read them without a window.

#include "game_controller.h"
#include "game_doc.h"
#include "game_overlay.h"
#include "rules/online/lay_off.h"

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

class QPainter;

namespace vorta::game {

// --- texts
// "%d kagit aciliyor%s": the cards of all groups, "  · ELDEN BITMEK" from 14 cards on.
QString open_count_line(const std::vector<CardList>& groups);
// "çift · 22" for a group of two cards, "per · 30" for any other; points by the group test.
QString open_group_label(const CardList& group, bool dbl);
// "ÇİFTE: %d çift + %d per" with the double flag, else "Toplam: %d puan".
QString open_summary(const std::vector<CardList>& groups, bool dbl);
// "Per %d   %s": the meld counted from 1 and the direction.
QString lay_off_row_text(const online_rules::LayOffOption& option);

// --- drawing
// The warning box of the status line; a progress message has no title. It takes no presses.
void paint_warning_box(QPainter& p, QSizeF canvas, const QString& status);

// "Emin misin?" after "YENİLDİM": surrendering, or going back to the table.
class SurrenderConfirm : public GameOverlay {
public:
    // Hooks itself to the controller's "YENİLDİM".
    explicit SurrenderConfirm(GameController& c);
    bool is_open() const { return _open; }
    void open() { _open = true; }

    bool shown() const override;
    bool press(QPointF pos, const PaintRecord& last_paint) override;
    void paint(QPainter& p, QSizeF canvas, const GameController& c,
               PaintRecord& record) const override;

private:
    GameController& _c;
    bool _open = false;
};

// The groups about to be laid, their points and the two buttons; "EVET, AÇ" sends them.
class OpenConfirm : public GameOverlay {
public:
    // Hooks itself to the controller's opening and continuing.
    explicit OpenConfirm(GameController& c);
    bool is_open() const { return _open; }
    void ask(OpenRequest request);
    const OpenRequest& request() const { return _request; }

    bool shown() const override;
    bool press(QPointF pos, const PaintRecord& last_paint) override;
    void paint(QPainter& p, QSizeF canvas, const GameController& c,
               PaintRecord& record) const override;

private:
    GameController& _c;
    bool _open = false;
    OpenRequest _request;
};

// "Nereye işlensin?": one row for each place the card fits; a row lays it off there.
class LayOffChoice : public GameOverlay {
public:
    // Hooks itself to the controller's "İŞLE" with more than one place.
    explicit LayOffChoice(GameController& c);
    bool is_open() const { return _open; }
    void ask(CardId card, std::vector<online_rules::LayOffOption> options);
    const CardId& card() const { return _card; }
    const std::vector<online_rules::LayOffOption>& options() const { return _options; }

    bool shown() const override;
    bool press(QPointF pos, const PaintRecord& last_paint) override;
    void paint(QPainter& p, QSizeF canvas, const GameController& c,
               PaintRecord& record) const override;

private:
    void close();

    GameController& _c;
    bool _open = false;
    CardId _card;
    std::vector<online_rules::LayOffOption> _options;
};

// The three, as registered with a controller; the controller owns them.
struct Popups {
    SurrenderConfirm* surrender = nullptr;
    OpenConfirm* open = nullptr;
    LayOffChoice* lay_off = nullptr;
};

// Registers the surrender and open confirmations and the lay-off choice with the controller.
Popups install_popups(GameController& c);

} // namespace vorta::game
