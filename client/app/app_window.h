#pragma once
// The program's one window. It shows one screen at a time and builds screens from the
// factories registered for their names.

#include "screen_host.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>

class QStackedLayout;

namespace vorta {

class AppWindow : public QWidget, public ScreenHost {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*(ScreenHost& host)>;

    explicit AppWindow(QWidget* parent = nullptr);

    void register_screen(ScreenId id, Factory factory);
    void go(ScreenId id, SwitchWhen when = SwitchWhen::AtOnce) override;
    bool shows(const QObject* screen) const override;

    QWidget* current_screen() const { return _current; }
    ScreenId current_id() const { return _current_id; }

    // Sized by initial_window_size() for the primary screen, centred on it, resizable.
    void fit_to_screen();
    // The window's first size on a screen with this much room: the screen's own shape. A
    // screen wider than tall (a desktop) gets a 16:10 window, which the tables lay out in
    // landscape; a taller one (a phone, a turned monitor) a 9:16 portrait window. Either
    // leaves room for the window frame.
    static QSize initial_window_size(QSize available);

signals:
    void screen_changed(vorta::ScreenId id);

private:
    void show_now(ScreenId id);

    QStackedLayout* _stack = nullptr;
    QPointer<QWidget> _current;
    ScreenId _current_id = ScreenId::Main;
    std::map<ScreenId, Factory> _factories;
    // A switch asked for while a screen is being built (its opening may already know
    // it has to move on) waits until that screen is in place.
    bool _switching = false;
    std::optional<ScreenId> _queued;
};

} // namespace vorta
