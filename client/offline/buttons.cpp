// The two rows of action buttons, their enabled rules and the confirmation overlay.
#include "client/common/captions.h"
#include "client/common/utf8.h"
#include "offline_game.h"
#include "rules/core/turn.h"

#include <algorithm>
#include <iterator>

namespace vorta {

namespace {
struct ButtonDef {
    ButtonId id;
    const char* name; // as the log names the button
    const char* l1;
};
// In the order of ButtonId, which is the order of the buttons' places.
constexpr ButtonDef BUTTONS[] = {
    {ButtonId::DrawDeck, "DESTEDEN AL", "DESTEDEN"},
    {ButtonId::DrawDiscard, "AÇILANDAN AL", "AÇILANDAN"},
    {ButtonId::GiveBack, "GERİ VER", "GERİ"},
    {ButtonId::GoDouble, "ÇİFT", "ÇİFTE"},
    {ButtonId::Indicator, "GÖST", "GÖSTERGE"},
    {ButtonId::Arrange, "DİZ", "DİZ"},
    {ButtonId::Open, captions::OPEN, "EL"},
    {ButtonId::Continue, "DEVAM", "DEVAM"},
    {ButtonId::LayOff, captions::LAY_OFF, "KAĞIT"},
    {ButtonId::Throw, captions::THROW, "KAĞIT"},
};
// Names for the places in BUTTONS and in the buttons vector. They must follow ButtonId, since ids
// are cast to int and used as these indices.
enum Button { DESTEDEN, ACILANDAN, GERI_VER, CIFT, GOST, DIZ, AC, DEVAM, ISLE, AT, COUNT };
static_assert(std::size(BUTTONS) == COUNT && COUNT == BUTTON_COUNT);
// Runs at compile time, so a table row out of step with its id stops the build instead of giving a
// button another one's texts and rules.
constexpr bool in_id_order() {
    for (int i = 0; i < COUNT; ++i)
        if (int(BUTTONS[i].id) != i) return false;
    return true;
}
// The table is checked row by row, the local enum only by its size and these two entries; a new
// button has to go into all three at the same place.
static_assert(in_id_order() && int(ButtonId::LayOff) == ISLE && int(ButtonId::Indicator) == GOST);

// The texts of the buttons, made once: every recompute rebuilds the records.
struct ButtonTexts {
    QString l1[COUNT];
    // Held in shared data, not as literals: `set_text` can then see that a record already
    // holds the text and skip the write.
    QString al = u8("AL"), ver = u8("VER"), git = u8("GİT"), gidiyorsun = u8("GİDİYORSUN"),
            bitti = u8("BİTTİ"), geri_al = u8("GERİ AL"), cifte_gerek = u8("ÇİFTE GEREK"),
            bende = u8("BENDE"), per = u8("PER"), cift = u8("ÇİFT"), ac = u8(captions::OPEN),
            isle = u8(captions::LAY_OFF), at = u8(captions::THROW);
    ButtonTexts() {
        for (int i = 0; i < COUNT; ++i) {
            l1[i] = u8(BUTTONS[i].l1);
        }
    }
};
// Built on the first call and kept until the program ends, so the records go on sharing the same
// string data from one recompute to the next.
const ButtonTexts& texts() {
    static const ButtonTexts t;
    return t;
}

// Sets a button text; the record already holding this very text is left alone, so a recompute
// that changes nothing writes nothing.
void set_text(QString& dst, const QString& src) {
    // isSharedWith compares the buffers, not the letters: an equal text held in another buffer is
    // still assigned, and is shared from then on.
    if (!dst.isSharedWith(src)) dst = src;
}

} // namespace

// An id outside the table gives an empty string, never null.
const char* button_name(ButtonId id) {
    const int i = int(id);
    return i >= 0 && i < COUNT ? BUTTONS[i].name : "";
}

// Fills row by row: index 7 lands in row 1, column 2 with five columns, and in row 3, column 1
// with two. The shape's gap applies between columns only; rows are always 10 apart. Remembering
// the shape at the end is what lets layout_buttons skip this pass next time.
void OfflineGame::place_buttons(const ButtonShape& shape) {
    const ButtonTexts& t = texts();
    buttons.resize(COUNT);
    for (int i = 0; i < COUNT; ++i) {
        ButtonRecord& b = buttons[i];
        const int row = i / shape.cols, col = i % shape.cols;
        b.rect = QRectF(shape.left + col * (shape.w + shape.gap), shape.top + row * (shape.h + 10),
                        shape.w, shape.h);
        b.id = BUTTONS[i].id;
        set_text(b.l1, t.l1[i]);
    }
    button_shape = shape;
}

// Reads zone_dk, grid_top, card_h and gap, so these must be set for the current screen first.
// `count` is the number of cards in the hand, passed on to the enabled rules.
void OfflineGame::layout_buttons(int count) {
    const ButtonTexts& t = texts();
    ButtonShape shape;
    if (regions.landscape) {
        // Two columns of five rows below the zones in the side column.
        const QRectF& side = regions.side;
        const double top = zone_dk.bottom() + 30;
        // Takes the smaller of the usual height and what five rows with four gaps of 10 leave room
        // for. With card_h 215 the usual height is 129; if 600 units remain, (600 - 40) / 5 = 112
        // is used.
        btn_h = std::min(0.6 * card_h, (side.bottom() - top - 4 * 10) / 5);
        const double w = (side.width() - gap) / 2;
        // The top is counted back from the bottom of the side column, so spare room stays above
        // the buttons.
        shape = ButtonShape{w, gap, side.bottom() - (5 * btn_h + 4 * 10), btn_h, side.left(), 2};
    } else {
        const double usable = screen_w - 40;
        const double w = (usable - 4 * gap) / 5;
        btn_h = 0.6 * card_h;
        // Two rows and the gap between them end 22 units above the grid.
        const double top1 = grid_top - (2 * btn_h + 10) - 22;
        shape = ButtonShape{w, gap, top1, btn_h, 20, 5};
    }
    // Nothing but this places the buttons or names them, so the same shape needs no new pass.
    if (!(shape == button_shape) || buttons.size() != COUNT) place_buttons(shape);
    set_text(buttons[DESTEDEN].l2, t.al);
    set_text(buttons[ACILANDAN].l2, t.al);
    set_text(buttons[GERI_VER].l2, t.ver);
    set_text(buttons[CIFT].l2, going_double ? t.gidiyorsun : t.git);
    // Tested from the latest stage back, because an earlier flag may still be set. enabled_at goes
    // through the stages in the same order, so the text and the rule agree.
    if (indicator_done)
        set_text(buttons[GOST].l2, t.bitti);
    else if (indicator_taken)
        set_text(buttons[GOST].l2, t.geri_al);
    else if (indicator_declared)
        set_text(buttons[GOST].l2, going_double ? t.al : t.cifte_gerek);
    else
        set_text(buttons[GOST].l2, t.bende);
    set_text(buttons[DIZ].l2, sort_mode == 0 ? t.per : t.cift);
    set_text(buttons[AC].l2, t.ac);
    set_text(buttons[DEVAM].l2, t.ac);
    set_text(buttons[ISLE].l2, t.isle);
    set_text(buttons[AT].l2, t.at);
    // The same answers as enabled_at, with its common refusals asked once instead of per button.
    const bool blocked =
        in_setup || admin_open || show_result || show_confirm || show_meld_pick || show_final;
    // Arranging is the one act allowed outside the person's turn, so it alone is excepted below,
    // and only while no overlay blocks the table. A flag added here must be added to enabled_at
    // too.
    const bool all_off = blocked || !my_turn();
    for (int i = 0; i < COUNT; ++i)
        buttons[i].enabled = all_off ? (!blocked && i == DIZ && count > 0) : enabled_at(i, count);
}

bool OfflineGame::is_enabled(ButtonId id) const {
    return enabled_at(int(id));
}

// Counts the hand for a single question; layout_buttons passes its own count so that it is not
// taken again for each button.
bool OfflineGame::enabled_at(int button) const {
    return enabled_at(button, hand_count());
}

bool OfflineGame::enabled_at(int button, int count) const {
    if (in_setup || admin_open || show_result || show_confirm || show_meld_pick || show_final)
        return false;
    // Stands before the turn check so that the hand can be arranged while the bots play.
    if (button == DIZ) return count > 0;
    if (!my_turn()) return false;
    switch (button) {
    case DESTEDEN:
        return !has_drawn && !deck.empty();
    case ACILANDAN:
        return !has_drawn && !discard.empty();
    case GERI_VER:
        return ak_card != nullptr;
    case CIFT:
        return has_drawn && !going_double && !has_opened;
    case GOST:
        // The three answers below match the three acts in on_button: undoing is possible until the
        // hand is opened, taking needs a drawn and a selected card, and declaring belongs to the
        // first turn before any draw.
        if (indicator_done) return false;
        if (indicator_taken) return !has_opened;
        if (indicator_declared) return can_take_indicator() && selected && has_drawn;
        return is_first_turn && !has_drawn && !indicator_expired && has_indicator;
    case AC:
        // At least one card must stay outside the valid groups: 15 cards with 14 grouped may open,
        // 15 with all grouped may not.
        if (has_opened || !has_drawn || count - cards_in_valid_groups() < 1 || !ak_card_in_per())
            return false;
        // Going double is judged by its groups and the pairs needed; the points barrier counts
        // only for a normal opening.
        if (going_double) return Rules::double_ok(group_info, need_pairs());
        return rules_core::reaches_barrier(hand_total, open_barrier);
    case DEVAM:
        return has_opened && has_drawn && count - cards_in_valid_groups() >= 1 &&
               ak_card_in_per() && double_devam_ok() && cards_in_valid_groups() >= 1;
    case ISLE:
        // The count keeps the last card from being laid off, as ai_process does for the bots.
        return may_process() && has_drawn && selected && count > 1 &&
               !can_meld(selected->data).empty();
    case AT:
        // Throwing is refused while ak_card is set, and while a taken indicator has not been
        // followed by opening; the person has to settle that first.
        return has_drawn && selected && !ak_card && !(indicator_taken && !has_opened) &&
               throwable(selected->data);
    default:
        return false;
    }
}

// Going double, opening and continuing only put a question through ask(); the act itself runs in
// confirm_accept. The other buttons act at once.
void OfflineGame::on_button(ButtonId id) {
    switch (id) {
    case ButtonId::DrawDeck:
        draw_from_deck();
        break;
    case ButtonId::DrawDiscard:
        draw_from_ak();
        break;
    case ButtonId::GiveBack:
        return_ak();
        break;
    case ButtonId::GoDouble: {
        const QString line1 =
            indicator_declared && !indicator_taken && !indicator_done
                ? QStringLiteral("Çifte gidince göstergeyi de alabilirsin.")
                : QStringLiteral("%1 çift + 1 per (3 ya da 4 kartlı) ile açarsın.")
                      .arg(need_pairs());
        ask(QStringLiteral("double"), QStringLiteral("Çifte gitmek istiyor musun?"), line1,
            QString::fromUtf8(captions::DOUBLE_NO_UNDO));
        break;
    }
    case ButtonId::Indicator:
        // Taken is tested before declared, so when both flags are set the press undoes the taking.
        if (indicator_taken)
            undo_indicator();
        else if (indicator_declared)
            take_indicator();
        else
            declare_indicator();
        break;
    case ButtonId::Arrange:
        auto_arrange();
        break;
    case ButtonId::Open:
        if (going_double)
            ask(QStringLiteral("open"), QString::fromUtf8(captions::OPEN_TITLE_DOUBLE), QString(),
                QString::fromUtf8(captions::DOUBLE_NO_UNDO));
        else
            ask(QStringLiteral("open"), QString::fromUtf8(captions::OPEN_TITLE), QString(),
                QString::fromUtf8(captions::NO_UNDO));
        break;
    case ButtonId::Continue:
        ask(QStringLiteral("devam"), QString::fromUtf8(captions::CONTINUE_TITLE), QString(),
            QString::fromUtf8(captions::NO_UNDO));
        break;
    case ButtonId::LayOff:
        meld_card();
        break;
    case ButtonId::Throw:
        throw_card();
        break;
    }
    recalc();
}

// Opens the overlay and keeps `action` as the key by which confirm_accept later picks the act.
// While show_confirm is set, enabled_at refuses every button.
void OfflineGame::ask(const QString& action, const QString& title, const QString& line1,
                      const QString& line2) {
    confirm_action = action;
    confirm_title = title;
    confirm_line1 = line1;
    confirm_line2 = line2;
    confirm_groups.clear();
    if (action == QLatin1String("open") || action == QLatin1String("devam")) {
        for (const GroupInfo& g : group_info) {
            if (!g.valid) continue;
            ConfirmGroup cg;
            // `end` is inclusive: a group from 3 to 6 has four cards. Each cell in that range must
            // hold a card, as it is dereferenced unchecked, so group_info has to match the grid.
            for (int c = g.start; c <= g.end; ++c)
                cg.cards.push_back(grid[g.row][c]->data);
            cg.type = g.type;
            cg.points = g.points;
            confirm_groups.push_back(std::move(cg));
        }
    }
    show_confirm = true;
    recalc();
}

// Closes the overlay before running the act, since enabled_at answers false while show_confirm is
// set. An action that matches none of the four keys changes nothing beyond closing.
void OfflineGame::confirm_accept() {
    const QString action = confirm_action;
    show_confirm = false;
    confirm_groups.clear();
    if (action == QLatin1String("double")) {
        lg(QStringLiteral(">>> ÇİFTE GİTME ONAYLANDI"));
        go_double();
    } else if (action == QLatin1String("open")) {
        lg(QStringLiteral(">>> EL AÇMA ONAYLANDI"));
        open_hand();
    } else if (action == QLatin1String("devam")) {
        lg(QStringLiteral(">>> DEVAM AÇMA ONAYLANDI"));
        continue_open();
    } else if (action == QLatin1String("joker")) {
        lg(QStringLiteral(">>> JOKER ALMA ONAYLANDI"));
        do_joker_swap();
    }
    recalc();
    confirm_action.clear();
}

void OfflineGame::confirm_cancel() {
    show_confirm = false;
    confirm_groups.clear();
    confirm_action.clear();
    // Forgets the swap that was waiting for an answer, so a later confirmation cannot find it
    // still pending.
    pending_swap = PendingSwap{};
    lg(QStringLiteral(">>> ONAY İPTAL"));
    recalc();
}

} // namespace vorta
