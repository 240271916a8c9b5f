#pragma once
// Definitions of Rules::find_pers and Rules::find_pairs, which work on any card item.
