#pragma once
// Which cards a table meld takes, and where. Worked out once per meld so that the bots can ask
// it for every card of a hand. Used through Rules::can_meld and LayoffTable (rules.h).

#include "card.h"
#include "per_check.h"
#include "table.h"

#include <span>
#include <vector>

namespace vorta::detail {

enum class MeldKind { kut, run, undetermined };

// "kut": every real card of one rank; "run": of one suit with ranks that differ;
// "belirsiz" otherwise (at most one real card, or a null or malformed record).
MeldKind kind_of(std::span<const CardData* const> cards);
const char* kind_text(MeldKind kind);

struct Fit {
    bool front = false; // "bas"
    bool back = false;  // "son"
};

class MeldFit {
public:
    explicit MeldFit(const std::vector<Card>& cards);

    MeldKind kind() const { return _kind; }
    // The checker's reading of a run meld (ok false for any other kind).
    const RunPlacement& run() const { return _run; }
    Fit fit(const CardData& card) const;
    // What a joker at the front or the back counts: a küt's rank, a run's place beyond that end.
    int joker_value(bool front) const;

private:
    bool fits_kut(const CardData& card) const;

    const std::vector<Card>* _cards;
    MeldKind _kind;
    RunPlacement _run;
    // What the checker reads of a küt meld, so that a card is judged without asking it;
    // `_kut_distinct` that no record is in it twice.
    rules_core::KutShape _kut;
    bool _kut_distinct = false;
};

// The fits of every table meld.
class TableFit final : public TableQuestions {
public:
    explicit TableFit(const std::vector<TableMeld>& melds);

    std::vector<LayOffOption> options(const CardData& card) const override;
    bool any(const CardData& card) const override;
    bool first(const CardData& card, LayOffOption& opt) const override;
    int joker_value(const LayOffOption& place) const override;

private:
    std::vector<MeldFit> _melds;
};

} // namespace vorta::detail
