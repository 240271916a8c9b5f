/*
 * Builds widgets that keep themselves in step with their surroundings. StatusLine holds the whole
 * text apart from the cut one and cuts again when its width, font or style changes.
 * ConnectionBanner takes its first state from the client and later ones from the client's signal.
 * Overlay learns of its parent's resizes through an event filter. The factory functions tag what
 * they make with object names or a role property.
 */
#include "widgets.h"

#include "client/services/network_client.h"
#include "online_style.h"
#include "screen_texts.h"

#include <QEvent>
#include <QLayout>
#include <QPainter>
#include <QStyleOption>
#include <QVBoxLayout>

namespace vorta {

StatusLine::StatusLine(QWidget* parent) : QLabel(parent) {
    setObjectName(QStringLiteral("status"));
    setWordWrap(false);
    // Ignored makes a layout disregard the width of the text, so a long status does not push its
    // window wider; the zero width in minimumSizeHint lets the line shrink below its text.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void StatusLine::set_full_text(const QString& text) {
    _full = text;
    setToolTip(text);
    elide();
}

QSize StatusLine::minimumSizeHint() const {
    return {0, QLabel::minimumSizeHint().height()};
}

void StatusLine::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void StatusLine::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) elide();
}

// Cuts from _full, not from text(), which may already be cut: a line that grows wider gets its
// lost letters back.
void StatusLine::elide() {
    const QString shown = fontMetrics().elidedText(_full, Qt::ElideRight, contentsRect().width());
    if (shown != text()) setText(shown);
}

ConnectionBanner::ConnectionBanner(services::NetworkClient& net, QWidget* parent)
    : QLabel(QString::fromUtf8(screen_texts::CONNECTION_LOST), parent) {
    setObjectName(QStringLiteral("connection"));
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    // The signal reports changes only, so a channel that is already down has to be read here.
    setVisible(net.connection_down());
    connect(&net, &services::NetworkClient::connection_down_changed, this,
            &ConnectionBanner::follow);
}

void ConnectionBanner::follow(bool down) {
    // Visibility first: a listener of down_changed finds the banner already switched.
    setVisible(down);
    emit down_changed(down);
}

QPushButton* make_button(const QString& text, QWidget* parent, const char* role) {
    auto* b = new QPushButton(text, parent);
    if (role) b->setProperty(online_style::ROLE, QString::fromLatin1(role));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

QLabel* make_label(const QString& text, const char* object_name, QWidget* parent, bool wrap) {
    auto* l = new QLabel(text, parent);
    if (object_name) l->setObjectName(QString::fromLatin1(object_name));
    l->setWordWrap(wrap);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QFrame* make_card(QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName(QStringLiteral("card"));
    return f;
}

void clear_layout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        // Later, not now: the widget may be the button whose press is being handled.
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        if (QLayout* l = item->layout()) {
            clear_layout(l);
        }
        // takeAt handed the item over, so it is deleted here. That leaves a widget alone, but a
        // nested layout is itself the item, which is why it is emptied first.
        delete item;
    }
}

Overlay::Overlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("overlay"));
    setAttribute(Qt::WA_StyledBackground);
    _box = new QFrame(this);
    _box->setObjectName(QStringLiteral("dialog"));
    _box_layout = new QVBoxLayout(_box);
    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    outer->addWidget(_box);
    outer->addStretch(1);
    // The parent must not be null: its size is read here and its resizes are followed.
    parent->installEventFilter(this);
    setGeometry(parent->rect());
    raise();
}

bool Overlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void Overlay::paintEvent(QPaintEvent*) {
    QStyleOption opt;
    opt.initFrom(this);
    QPainter p(this);
    style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
}

} // namespace vorta
