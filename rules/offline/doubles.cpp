// Whether the valid groups of the hand grid allow a doubles opening, and why not.
#include "rules.h"

namespace vorta {

namespace {

constexpr const char* kDoubleDesc = "ÇİFTE: %d çift + %d per — %s";
constexpr const char* kNeedPairs = "%d çift gerek";
constexpr const char* kOnePer = "tek per olmalı";
constexpr const char* kPerSize = "per 3 ya da 4 kart olmalı";
constexpr const char* kNeedPer = "3lü/4lü per gerek";
constexpr const char* kMayOpen = "AÇABİLİR";

// Fills the "%d" and "%s" markers of a pattern in order.
std::string fill(const char* pattern, std::initializer_list<std::string> values) {
    std::string out;
    auto next = values.begin();
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && (p[1] == 'd' || p[1] == 's') && next != values.end()) {
            out += *next++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// The first rule a doubles opening breaks, or null when it may open.
const char* double_fault(const PairPerCount& n, int need) {
    if (n.pairs < need) return kNeedPairs;
    if (n.pers > 1) return kOnePer;
    if (n.pers == 1 && n.bad_per) return kPerSize;
    if (n.pairs == 4 && n.pers != 1) return kNeedPer;
    return nullptr;
}

} // namespace

PairPerCount Rules::count_pairs_pers(const std::vector<GroupInfo>& group_info) {
    PairPerCount n;
    for (const GroupInfo& g : group_info) {
        if (!g.valid) continue;
        const int size = g.size();
        if (size == 2) {
            ++n.pairs;
        } else {
            ++n.pers;
            if (size != 3 && size != 4) n.bad_per = true;
        }
    }
    return n;
}

bool Rules::double_ok(const std::vector<GroupInfo>& group_info, int need) {
    return double_fault(count_pairs_pers(group_info), need) == nullptr;
}

std::string Rules::double_desc(const std::vector<GroupInfo>& group_info, int need) {
    const PairPerCount n = count_pairs_pers(group_info);
    const char* fault = double_fault(n, need);
    std::string why = !fault                ? kMayOpen
                      : fault == kNeedPairs ? fill(kNeedPairs, {std::to_string(need)})
                                            : fault;
    return fill(kDoubleDesc, {std::to_string(n.pairs), std::to_string(n.pers), why});
}

} // namespace vorta
