#pragma once
// The three overlays the moves cannot do without: the surrender confirmation, the open
// confirmation and the choice among several lay-off places. Plain boxes of buttons; each
// reads and clears the controller's own flags, so a fuller version can replace its
// drawing without touching the rules.

namespace vorta::game {

class GameController;

void install_basic_overlays(GameController& c);

} // namespace vorta::game
