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

    // Portrait, as tall as the screen allows, and resizable.
    void fit_to_screen();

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
