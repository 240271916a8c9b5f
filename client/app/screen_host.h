#pragma once
// Screens ask the host for the next screen by name, so that no screen has to know how
// another one is built.

class QObject;

namespace vorta {

// Every screen the window can show. `Game` is the one way into a running online game,
// played or watched: whoever enters it sets the ids (and `admin_watch` for a watch)
// on GameState first, and the game screen reads them there.
enum class ScreenId {
    Main,
    Login,
    Offline,
    TableList,
    Table,
    Admin,
    Game,
    History,
    Replay,
    Standings,
    Friends
};

enum class SwitchWhen {
    AtOnce,     // the new screen shows now; the old one is deleted after the event
    AfterFrame, // the switch happens once the current frame has finished
};

class ScreenHost {
public:
    virtual ~ScreenHost() = default;
    virtual void go(ScreenId id, SwitchWhen when = SwitchWhen::AtOnce) = 0;
    // Whether `screen` is the one shown now. A screen that was replaced lives on until
    // the event loop deletes it, and replies to its requests may still arrive then.
    virtual bool shows(const QObject* screen) const {
        (void)screen;
        return true;
    }
};

// A screen that must act when it stops being shown (say goodbye to a room): the host
// calls `leaving` before it builds the next screen.
class LeavingScreen {
public:
    virtual ~LeavingScreen() = default;
    virtual void leaving() = 0;
};

} // namespace vorta
