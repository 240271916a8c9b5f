#pragma once
// Small building blocks the online screens share.

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>

class QLayout;
class QVBoxLayout;

namespace vorta::services {
class NetworkClient;
}

namespace vorta {

// A one-line status text that is cut off with "…" when it is longer than the line.
class StatusLine : public QLabel {
    Q_OBJECT
public:
    explicit StatusLine(QWidget* parent = nullptr);
    void set_full_text(const QString& text);
    // The whole text, also when the line shows it cut off.
    const QString& full_text() const { return _full; }
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();
    QString _full;
};

// The line that says the realtime channel is gone, shown exactly while it is
// (NetworkClient::connection_down), the same on every online screen that has it.
class ConnectionBanner : public QLabel {
    Q_OBJECT
public:
    ConnectionBanner(services::NetworkClient& net, QWidget* parent);

signals:
    // After the banner has followed a change of the channel.
    void down_changed(bool down);

private:
    void follow(bool down);
};

// A button with a style role ("secondary", "danger", "option", "quiet"; empty: gold).
QPushButton* make_button(const QString& text, QWidget* parent, const char* role = nullptr);
QLabel* make_label(const QString& text, const char* object_name, QWidget* parent,
                   bool wrap = false);
// A framed card for a row or a panel.
QFrame* make_card(QWidget* parent);

// Empties `layout`: its widgets are hidden and deleted once the event is over.
void clear_layout(QLayout* layout);

// A layer over the whole of its parent that dims it, takes every press and holds one
// centred dialog box; it follows the parent's size.
class Overlay : public QWidget {
    Q_OBJECT
public:
    explicit Overlay(QWidget* parent);
    QFrame* box() const { return _box; }
    QVBoxLayout* box_layout() const { return _box_layout; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QFrame* _box;
    QVBoxLayout* _box_layout;
};

} // namespace vorta
