// Whether the valid groups of the hand grid allow a doubles opening, and why not.
#include "rules.h"
#include "rules/core/opening.h"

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
    // Both markers are filled alike, since every value already arrives as text. A marker left
    // without a value is copied as it stands, and inserted text is not scanned again.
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

// The text of the first rule a doubles opening breaks, or null when it may open.
const char* double_fault(const PairPerCount& n, int need) {
    // The pointer returned is one of the constants above, so a caller may tell the reasons apart
    // by address.
    switch (rules_core::double_fault(n.pairs, n.pers, n.bad_per, need)) {
    case rules_core::DoubleFault::few_pairs:
        return kNeedPairs;
    case rules_core::DoubleFault::many_pers:
        return kOnePer;
    case rules_core::DoubleFault::per_size:
        return kPerSize;
    case rules_core::DoubleFault::four_pairs_bare:
        return kNeedPer;
    case rules_core::DoubleFault::none:
        break;
    }
    return nullptr;
}

} // namespace

PairPerCount Rules::count_pairs_pers(const std::vector<GroupInfo>& group_info) {
    PairPerCount n;
    for (const GroupInfo& g : group_info) {
        // An invalid group counts as nothing: it neither helps the opening nor blocks it.
        if (!g.valid) continue;
        const int size = g.size();
        if (size == 2) {
            ++n.pairs;
        } else {
            ++n.pers;
            // A valid group longer than four still counts as a per but spoils the opening's size
            // rule. Valid groups of 2, 2, 2 and 5 cards give pairs 3, pers 1 and bad_per true.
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
    // Only kNeedPairs holds a marker, so it is filled here, before the outer fill, which would
    // leave it unfilled. With need 5 the reason reads "5 çift gerek".
    std::string why = !fault                ? kMayOpen
                      : fault == kNeedPairs ? fill(kNeedPairs, {std::to_string(need)})
                                            : fault;
    return fill(kDoubleDesc, {std::to_string(n.pairs), std::to_string(n.pers), why});
}

} // namespace vorta
