/*
 * Keeps one screen widget current in a stacked layout and swaps it on request: the registered
 * factory builds the next screen, which is shown before the old one is taken out and deleted
 * later. Requests made while a factory runs wait for the swap to finish. The window's first size
 * and position come from the primary display.
 */
#include "app_window.h"

#include "canvas_geometry.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStackedLayout>
#include <QTimer>
#include <algorithm>
#include <utility>

namespace vorta {

AppWindow::AppWindow(QWidget* parent) : QWidget(parent) {
    _stack = new QStackedLayout(this);
    _stack->setContentsMargins(0, 0, 0, 0);
    setWindowTitle(QStringLiteral("Vorta"));
    setMinimumSize(270, 405);
}

void AppWindow::register_screen(ScreenId id, Factory factory) {
    _factories[id] = std::move(factory);
}

void AppWindow::go(ScreenId id, SwitchWhen when) {
    // The zero timer fires once control is back in the event loop; with `this` as its context it
    // dies with the window.
    if (when == SwitchWhen::AfterFrame) {
        QTimer::singleShot(0, this, [this, id] { show_now(id); });
        return;
    }
    show_now(id);
}

bool AppWindow::shows(const QObject* screen) const {
    return screen && screen == _current.data();
}

void AppWindow::show_now(ScreenId id) {
    if (_switching) {
        _queued = id;
        return;
    }
    auto it = _factories.find(id);
    if (it == _factories.end()) return;
    QWidget* old = _current;
    // The old screen says goodbye before the next one says hello, and from now on it
    // no longer counts as shown.
    if (auto* leaving = dynamic_cast<LeavingScreen*>(old)) leaving->leaving();
    _current = nullptr;
    _switching = true;
    QWidget* next = it->second(*this);
    _switching = false;
    if (!next) {
        _current = old;
        return;
    }
    _stack->addWidget(next);
    _stack->setCurrentWidget(next);
    _current = next;
    _current_id = id;
    next->setFocus();
    if (old) {
        // The old screen may be the one whose event handler asked for this switch.
        _stack->removeWidget(old);
        old->hide();
        old->deleteLater();
    }
    emit screen_changed(id);
    // The exchange empties _queued before the nested call, which would otherwise find the same
    // request again and never end.
    if (_queued) show_now(*std::exchange(_queued, std::nullopt));
}

QSize AppWindow::initial_window_size(QSize available) {
    const double room_w = available.width() * 0.92;
    const double room_h = available.height() * 0.92;
    // With 1920 by 1040 available, the height limit of 956.8 wins over 1104, giving 1530 by 956.
    if (available.width() > available.height()) {
        const double h = std::min(room_h, room_w * 10.0 / 16.0);
        return {int(h * 16.0 / 10.0), std::max(405, int(h))};
    }
    // With 500 by 2000 available, the width is cut from 1035 to 500, and the height then drops
    // from 1840 to 1200, the tallest canvas that width can fill.
    const int h = std::max(405, int(room_h));
    const int w = std::min(int(h * 9.0 / 16.0), available.width());
    return {w, std::min(h, int(w * CanvasGeometry::MAX_ASPECT))};
}

void AppWindow::fit_to_screen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect avail = screen ? screen->availableGeometry() : QRect(0, 0, 1080, 1920);
    resize(initial_window_size(avail.size()));
    move(avail.x() + (avail.width() - width()) / 2, avail.y() + (avail.height() - height()) / 2);
}

} // namespace vorta
