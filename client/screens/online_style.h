#pragma once
// The look of the whole online side, in one style sheet: the offline table's felt and
// gold, controls sized in the same canvas units as the painted screens (a portrait
// canvas 1080 units wide), so a 100-unit button is a finger's height on a phone and
// on a desktop window alike.
//
// Widgets carry names and properties, never colours: `objectName` picks the kind
// (title, status, card, dialog...), and properties pick the variant (a button's
// "role", a chosen option, a ready seat, where a user is, a table's status).

#include <QSize>
#include <QString>
#include <QWidget>

namespace vorta::online_style {

// The style sheet for a window whose canvas unit is `unit` pixels.
QString sheet(double unit);

// Window pixels per canvas unit for a window of this size: the painted screens' canvas
// fitted into it, so a wide, low window shrinks the controls until a whole column still
// fits its height, as it shrinks the game table.
double unit_for_size(QSize size);

// Property names and values the sheet knows.
inline constexpr char ROLE[] = "role";        // QPushButton: secondary, danger, option, quiet
inline constexpr char CHOSEN[] = "chosen";    // option button: the current choice
inline constexpr char READY[] = "ready";      // waiting-room seat row
inline constexpr char WHERE[] = "at";         // presence line: table, game, lobby
inline constexpr char STATUS[] = "status";    // table-manager row and its title
inline constexpr char EMPTY_SEAT[] = "empty"; // waiting-room seat text

} // namespace vorta::online_style

namespace vorta {

// The root of every online screen: it paints the felt and carries the style sheet,
// sized afresh when the window's size changes the canvas unit.
class OnlinePage : public QWidget {
    Q_OBJECT
public:
    explicit OnlinePage(QWidget* parent = nullptr);
    double unit() const { return _unit; }
    // Canvas units in pixels at the current size.
    int px(double units) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // Called after the sheet has been resized; for layouts' spacings and margins.
    virtual void apply_unit() {}

private:
    void restyle();
    double _unit = 0.0;
    QString _applied;
};

} // namespace vorta
