#pragma once
// The boxes drawn over the table view: the warning box that shows the status line, the
// surrender and open confirmations, and the choice among several lay-off places. Each
// confirmation reads and clears the controller's own flags; the texts they show are plain
// functions so that tests read them without a window.

#include "game_doc.h"
#include "rules/online/lay_off.h"

#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

class QPainter;

namespace vorta::game {

class GameController;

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

// Registers the surrender and open confirmations and the lay-off choice with the controller.
void install_popups(GameController& c);

} // namespace vorta::game
