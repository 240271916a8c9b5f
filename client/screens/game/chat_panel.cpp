/*
 * Joins the chat log to a panel of real widgets lying over the painted canvas. The overlay owns
 * the log; the panel only shows its lines. Each receive or toggle changes the log first, then
 * sync() refills the list and place() sets position, type size and visibility, and a redraw renews
 * the painted button. A typed text goes out through the send callback and is not added to the log
 * here; lines enter it through receive(). Before attach() there is no panel, and the log works
 * alone.
 */
#include "chat_panel.h"

#include "client/common/utf8.h"
#include "game_controller.h"
#include "game_texts.h"
#include "overlay_frame.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace vorta::game {
namespace {

constexpr int MARGIN = 16;
constexpr int SPACING = 10;
constexpr int LINE_TEXT = 28;

} // namespace

QRectF chat_panel_rect(QSizeF canvas) {
    // A square canvas counts as portrait.
    if (canvas.width() > canvas.height()) {
        // Landscape: as wide as on a portrait canvas of the same height, and taller.
        const double w = 0.88 * canvas.height();
        // On 1920 × 1080 this gives x 484.8, y 216 and 950.4 × 648; on 1080 × 1920 the portrait
        // branch gives x 64.8, y 499.2 and 950.4 × 729.6.
        return {(canvas.width() - w) / 2, 0.2 * canvas.height(), w, 0.6 * canvas.height()};
    }
    return {0.06 * canvas.width(), 0.26 * canvas.height(), 0.88 * canvas.width(),
            0.38 * canvas.height()};
}

// --- the widgets

ChatPanel::ChatPanel(QWidget* parent, std::function<bool(const QString&)> send,
                     std::function<void()> close)
    : QFrame(parent), _send(std::move(send)) {
    // The style sheet selects by this name, so the two must change together or the panel loses its
    // look.
    setObjectName(QStringLiteral("chatPanel"));
    setStyleSheet(QStringLiteral(
        "#chatPanel { background: rgba(0,0,0,235); border: 2px solid rgb(140,230,150);"
        " border-radius: 14px; }"
        "#chatPanel QLabel { color: rgb(244,241,230); font-weight: bold; }"
        "#chatPanel QListWidget { background: transparent; border: none;"
        " color: rgb(244,241,230); }"
        "#chatPanel QLineEdit { background: rgb(20,40,28); color: white;"
        " border: 1px solid rgb(90,140,100); border-radius: 8px; padding: 4px; }"
        "#chatPanel QPushButton { background: rgb(38,150,78); color: white;"
        " border-radius: 8px; padding: 4px 12px; font-weight: bold; }"));
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(MARGIN, MARGIN, MARGIN, MARGIN);
    rows->setSpacing(SPACING);

    auto* header = new QHBoxLayout;
    header->addWidget(new QLabel(u8(texts::CHAT_TITLE), this), 1);
    auto* close_button = new QPushButton(u8(texts::CHAT_CLOSE), this);
    close_button->setObjectName(QStringLiteral("chatClose"));
    // The callback is called without a check, so the creator must pass one that is set.
    connect(close_button, &QPushButton::clicked, this, [close = std::move(close)] { close(); });
    header->addWidget(close_button);
    rows->addLayout(header);

    _list = new QListWidget(this);
    _list->setWordWrap(true);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setSelectionMode(QAbstractItemView::NoSelection);
    // A tap on the log leaves the keyboard focus in the text field.
    _list->setFocusPolicy(Qt::NoFocus);
    // Lays the rows out again when the list changes its width, which the word wrap needs.
    _list->setResizeMode(QListView::Adjust);
    rows->addWidget(_list, 1);

    auto* input = new QHBoxLayout;
    _field = new QLineEdit(this);
    _field->setPlaceholderText(u8(texts::CHAT_PLACEHOLDER));
    connect(_field, &QLineEdit::returnPressed, this, &ChatPanel::send_field);
    input->addWidget(_field, 1);
    auto* send_button = new QPushButton(u8(texts::CHAT_SEND), this);
    send_button->setObjectName(QStringLiteral("chatSend"));
    connect(send_button, &QPushButton::clicked, this, &ChatPanel::send_field);
    input->addWidget(send_button);
    rows->addLayout(input);
}

// Replaces the whole list; the log's cap keeps that cheap. The scroll timer is tied to the list
// and is dropped if the list is destroyed first.
void ChatPanel::show_lines(const QStringList& lines) {
    _list->clear();
    _list->addItems(lines);
    // The new rows are laid out only once the event loop runs again.
    QTimer::singleShot(0, _list, [list = _list] { list->scrollToBottom(); });
}

void ChatPanel::send_field() {
    // A false answer, as for blank text, leaves the field as it was.
    if (_send && _send(_field->text())) _field->clear();
}

// --- the overlay

ChatOverlay::ChatOverlay(GameController& c, std::function<void(const QString&)> send)
    : _c(c), _send(std::move(send)) {
    // Both hooks capture this overlay, so it must live as long as the controller may call them.
    _c.hooks().toggle_chat = [this] { toggle(); };
    _c.hooks().chat_unread = [this] { return _log.unread(); };
}

bool ChatOverlay::shown() const {
    // An open panel hides while the table view is away and returns with it, since the log's own
    // flag stays set.
    return _log.visible() && frame::table_view_shown(_c);
}

bool ChatOverlay::press(QPointF pos, const PaintRecord&) {
    // Only presses inside the panel are taken; the table around it stays playable while the chat
    // is open.
    return chat_panel_rect(_canvas).contains(pos);
}

// The widgets draw themselves, where resized() and place() put them.
void ChatOverlay::paint(QPainter&, QSizeF, const GameController&, PaintRecord&) const {}

void ChatOverlay::attach(QWidget* host, std::function<QRectF(const QRectF&)> to_window) {
    _to_window = std::move(to_window);
    // The host is the parent and deletes the panel; the QPointer then turns null, which sync() and
    // place() check.
    _panel = new ChatPanel(
        host, [this](const QString& text) { return send(text); }, [this] { toggle(); });
    // An explicit hide keeps Qt from showing the panel together with its host; place() shows it
    // when it is due.
    _panel->hide();
    sync();
}

void ChatOverlay::receive(const QJsonObject& record) {
    _log.receive(record);
    sync();
    redraw(); // the button shows the count
}

void ChatOverlay::toggle() {
    _log.toggle();
    sync();
    redraw();
}

void ChatOverlay::redraw() {
    _c.changed();
}

bool ChatOverlay::send(const QString& field_text) {
    const QString text = ChatLog::outgoing(field_text);
    if (text.isEmpty()) return false;
    if (_send) _send(text);
    return true;
}

void ChatOverlay::sync() {
    if (_panel) _panel->show_lines(_log.lines());
    place();
}

void ChatOverlay::place() {
    if (!_panel) return;
    if (_to_window) {
        const QRectF canvas_rect = chat_panel_rect(_canvas);
        const QRectF window_rect = _to_window(canvas_rect);
        // The type size below scales with the mapped width: a panel 950.4 wide on the canvas and
        // 475.2 in the window gets 28 × 0.5 = 14 pixels, and never less than 10.
        _panel->setGeometry(window_rect.toRect());
        // The panel's type follows the canvas's scale, like everything painted on it.
        const int px = std::max(10, int(LINE_TEXT * window_rect.width() / canvas_rect.width()));
        if (_panel->font().pixelSize() != px) {
            QFont f = _panel->font();
            f.setPixelSize(px);
            _panel->setFont(f);
        }
    }
    const bool visible = shown();
    // Equal values mean that the wish and the panel's own state differ. isHidden() is used because
    // isVisible() is also false while merely the host is hidden.
    if (visible == _panel->isHidden()) _panel->setVisible(visible);
    // Keeps the open panel above the host's other child widgets.
    if (visible) _panel->raise();
}

} // namespace vorta::game
