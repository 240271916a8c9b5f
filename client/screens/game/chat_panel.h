#pragma once
// The chat at the table: the one part of the game screen made of ready-made controls, a
// panel over the canvas with the log, a text field and "Gönder". The overlay keeps the log,
// opens and closes the panel with "SOHBET" and keeps the unread count on the button; presses
// inside the open panel belong to it.

#include "chat_log.h"
#include "game_overlay.h"

#include <QFrame>
#include <QPointer>
#include <QRectF>
#include <functional>

class QLineEdit;
class QListWidget;

namespace vorta::game {

class GameController;

// Where the panel lies on a canvas: 88 % × 38 %, 6 % from the left and 26 % from the top.
QRectF chat_panel_rect(QSizeF canvas);

class ChatPanel : public QFrame {
    Q_OBJECT
public:
    ChatPanel(QWidget* parent, std::function<bool(const QString&)> send,
              std::function<void()> close);

    // Shows these lines; the log scrolls to its bottom on the next frame.
    void show_lines(const QStringList& lines);
    QLineEdit* field() const { return _field; }
    QListWidget* list() const { return _list; }
    // Sends the field's text; the field is emptied only when something was sent.
    void send_field();

private:
    std::function<bool(const QString&)> _send;
    QListWidget* _list = nullptr;
    QLineEdit* _field = nullptr;
};

class ChatOverlay : public GameOverlay {
public:
    // `send` puts a line on the channel as "game:chat".
    ChatOverlay(GameController& c, std::function<void(const QString& text)> send);

    bool shown() const override;
    bool press(QPointF pos, const PaintRecord& last_paint) override;
    void paint(QPainter& p, QSizeF canvas, PaintRecord& record) override;
    void on_state() override { place(); }

    // The panel's widgets live in `host`, which shows the canvas; `to_window` maps a canvas
    // rectangle into it.
    void attach(QWidget* host, std::function<QRectF(const QRectF&)> to_window);
    void receive(const QJsonObject& record);
    void toggle();
    // Sends a trimmed text; false when nothing was sent.
    bool send(const QString& field_text);

    const ChatLog& log() const { return _log; }
    ChatPanel* panel() const { return _panel; }
    // Keeps the panel where the canvas puts it (after a resize, a state change).
    void place();
    void resized(QSizeF canvas) {
        _canvas = canvas;
        place();
    }

private:
    void sync();
    void redraw();

    GameController& _c;
    std::function<void(const QString&)> _send;
    ChatLog _log;
    QSizeF _canvas{1080, 1920};
    QPointer<ChatPanel> _panel;
    std::function<QRectF(const QRectF&)> _to_window;
};

} // namespace vorta::game
