#pragma once
// This client's part in each set's shuffle: it gives a random contribution to every set that
// the server has committed to, once, notes what it sees of each set as it is played (the own
// hand as dealt, the indicator, the first discard, the own draws from the deck), and checks the
// set once the server reveals its seed (fair::check_deal). No widgets: GameState feeds it every
// game document, and the set-end pop-up shows its checks.

#include "rules/fair/deal_check.h"

#include <QJsonObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace vorta::services {

class ShuffleWatch {
public:
    // `n` random bytes; by default the system's random source.
    using RandomBytes = std::function<std::string(std::size_t n)>;
    explicit ShuffleWatch(RandomBytes random = {});

    // After every document of game `game_id` (its engine state), seen from `seat`: -1 for a
    // reader without a seat, who neither gives nor checks. Another game starts afresh.
    void observe(const QString& game_id, const QJsonObject& engine, int seat);

    struct Contribution {
        int set_no = 0;
        QString hex;
    };
    // The contribution to send now, handed out once per set.
    std::optional<Contribution> take_due();
    // The server did not take the set's contribution: the check then says it sent none.
    void refused(int set_no);

    // The checks of the sets revealed so far in this game, by set number.
    const std::map<int, fair::DealFault>& checks() const { return _checks; }

private:
    RandomBytes _random;
    QString _game_id;
    std::map<int, fair::SeenSet> _sets;
    fair::Glance _last;
    std::optional<Contribution> _due;
    std::map<int, fair::DealFault> _checks;
};

// One moment of the set as `seat` sees it in the engine state.
fair::Glance glance_of(const QJsonObject& engine, int seat);
// The revealed record of a set in the engine state; empty when it holds none.
std::optional<fair::RevealedSet> revealed_of(const QJsonObject& engine);

} // namespace vorta::services
