#pragma once
#include <string>

namespace vorta {

// What the meld checker says of a group. The invalid result is {false, "", 0}.
struct PerCheckResult {
    bool valid = false;
    std::string type; // "ÇiftliEş", "3lü Küt", "5lü Ardışık"; empty when invalid
    int points = 0;

    friend bool operator==(const PerCheckResult&, const PerCheckResult&) = default;
};

} // namespace vorta
