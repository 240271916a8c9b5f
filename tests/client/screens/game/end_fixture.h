#pragma once
// Engine states of the set end and the game end for the tests and the benchmarks: set
// results with score rows, their parts and running totals, and the hands left.

#include "fixture.h"

namespace game_fixture {

// A result of set `no` where seat `winner` finished; scores by seat.
inline QJsonObject set_result(int no, const std::vector<int>& scores,
                              const std::vector<int>& cumulative, int winner,
                              const char* reason = "handEmpty") {
    QJsonArray rows, totals;
    for (size_t s = 0; s < scores.size(); ++s) {
        QJsonObject row{{"seat", int(s)}, {"score", scores[s]}};
        if (int(s) == winner)
            row.insert("breakdown", obj("{'durum':'Bitirdi','bonus':-20}"));
        else
            row.insert("breakdown", QJsonObject{{"durum", "Açtı"},
                                                {"eldeki", scores[s]},
                                                {"carpan", 1},
                                                {"islerCeza", 10}});
        rows.append(row);
    }
    for (int t : cumulative)
        totals.append(t);
    return QJsonObject{{"setNo", no},
                       {"scores", rows},
                       {"cumulative", totals},
                       {"winnerSeat", winner},
                       {"reason", reason}};
}

// `sets` finished sets with totals that change the lead now and then.
inline QJsonArray set_results(int sets) {
    QJsonArray out;
    std::vector<int> total(4, 0);
    for (int n = 1; n <= sets; ++n) {
        const int winner = (n * 3) % 4;
        std::vector<int> scores(4);
        for (int s = 0; s < 4; ++s)
            scores[size_t(s)] = s == winner ? -20 : ((n * 7 + s * 13) % 60) + (s == 2 ? 30 : 0);
        for (int s = 0; s < 4; ++s)
            total[size_t(s)] += scores[size_t(s)];
        out.append(set_result(n, scores, total, winner));
    }
    return out;
}

inline QJsonArray totals_after(const QJsonArray& results) {
    return results.isEmpty() ? QJsonArray{0, 0, 0, 0}
                             : results.last().toObject().value("cumulative").toArray();
}

// The pause after set `no` of a game of `count` sets, with every hand left on show.
inline QJsonObject set_end_engine(int no, int count = 9) {
    const QJsonArray results = set_results(no);
    QJsonObject e = engine_json(cards({"S-2#1", "S-3#1"}));
    e.insert("phase", "setEnd");
    e.insert("currentSet", no);
    e.insert("rules", QJsonObject{{"setCount", count}, {"baraj", 51}});
    e.insert("lastSetResult", results.last());
    e.insert("setResults", results);
    e.insert("scores", totals_after(results));
    e.insert("setEndDeadline", 9000);
    e.insert("setEndHands",
             arr("[{'seat':0,'hand':['S-2#1','S-3#1','H-K#1','D-A#1','C-10#1','JOKER#1','H-2#1']},"
                 "{'seat':1,'hand':['S-K#1','H-Q#2','D-9#1','C-4#2','C-5#2','C-6#2','S-8#2','S-9#2'"
                 ",'D-3#2',"
                 "'D-4#2','H-6#1','H-7#1','S-J#2','D-J#2']},{'seat':2,'hand':[]},{'seat':3,'hand':["
                 "'C-A#1']}]"));
    return e;
}

// The game over after `sets` sets, won by the lowest total.
inline QJsonObject game_end_engine(int sets) {
    const QJsonArray results = set_results(sets);
    const QJsonArray totals = totals_after(results);
    int winner = 0;
    for (int s = 1; s < totals.size(); ++s)
        if (totals[s].toInt() < totals[winner].toInt()) winner = s;
    QJsonObject e = engine_json(cards({}));
    e.insert("phase", "gameEnd");
    e.insert("currentSet", sets);
    e.insert("rules", QJsonObject{{"setCount", sets}, {"baraj", 51}});
    e.insert("lastSetResult", results.last());
    e.insert("setResults", results);
    e.insert("scores", totals);
    e.insert("matchWinnerSeat", winner);
    return e;
}

} // namespace game_fixture
