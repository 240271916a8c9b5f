#pragma once
// Screens ask the host for the next screen by name, so that no screen has to know how
// another one is built.

namespace vorta {

enum class ScreenId { Main, Login, Offline, TableList, Admin };

enum class SwitchWhen {
    AtOnce,     // the new screen shows now; the old one is deleted after the event
    AfterFrame, // the switch happens once the current frame has finished
};

class ScreenHost {
public:
    virtual ~ScreenHost() = default;
    virtual void go(ScreenId id, SwitchWhen when = SwitchWhen::AtOnce) = 0;
};

} // namespace vorta
