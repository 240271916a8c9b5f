/*
 * Turns a window size into one scale factor, and that factor into the style sheet and pixel sizes
 * of the online pages. A resize runs restyle(), which recomputes the unit, applies the sheet only
 * if its text differs, and then lets the subclass adjust its layouts through apply_unit(). The
 * sheet picks widgets by object name and by dynamic property, so screens choose a look by setting
 * those and not by writing colours. The felt behind the widgets is painted by the page itself.
 */
#include "online_style.h"

#include "client/app/canvas_geometry.h"
#include "client/draw/palette.h"

#include <QPainter>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace vorta::online_style {

namespace {

// Colours the offline table has no use for.
const QColor AMBER(255, 190, 70);
const QColor SALMON(250, 128, 114);
const QColor FELT_CENTRE(28, 110, 62);
const QColor FELT_EDGE(8, 44, 24);
// The navy of a message that waits for something, as the game's table shows one.
const QColor WAITING(14, 28, 64, 240);

// Alpha is written on the 0 to 255 scale that Qt style sheets accept, so WAITING becomes
// "rgba(14,28,64,240)".
QString rgba(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg(c.red())
        .arg(c.green())
        .arg(c.blue())
        .arg(c.alpha());
}

// The colour comes in by value, so the shared palette constant keeps its own alpha.
QString with_alpha(QColor c, int alpha) {
    c.setAlpha(alpha);
    return rgba(c);
}

} // namespace

// The floor keeps text legible in a tiny window: a scale of 0.1 is raised to 0.25, where 34 units
// of text come to 8.5 and round to 9 px.
double unit_for_size(QSize size) {
    return std::max(0.25, CanvasGeometry::for_window(size).scale);
}

// The result depends on u alone, which lets restyle() compare two sheets as plain text to learn
// whether a pixel size has changed.
QString sheet(double u) {
    using namespace palette;
    // Rounds to whole pixels but not below 1, so thin borders survive: at 0.25 a border of 3 units
    // is 0.75 and becomes 1 px.
    auto px = [u](double units) {
        return QString::number(std::max(1, int(std::lround(units * u)))) + "px";
    };
    const QString text = px(34), small = px(30), title = px(60), button = px(32);
    const QString control = px(96), radius = px(16), pad = px(14), border = px(3);
    QString s;
    // The base rule for every widget. A later rule that leaves out the font size, such as the one
    // for rowTitle, keeps the 34 units given here.
    s += QStringLiteral("QWidget { color: %1; font-size: %2; }").arg(rgba(TEXT), text);
    s += QStringLiteral("QLabel { background: transparent; }");
    s += QStringLiteral("QLabel#title { color: %1; font-weight: bold; font-size: %2; }")
             .arg(rgba(GOLD), title);
    s += QStringLiteral("QLabel#subtitle { color: %1; font-size: %2; }")
             .arg(rgba(GOLD_BRIGHT), text);
    s +=
        QStringLiteral("QLabel#status { color: %1; font-size: %2; }").arg(rgba(GOLD_BRIGHT), small);
    s += QStringLiteral("QLabel#header { color: %1; font-weight: bold; font-size: %2; }")
             .arg(rgba(GOLD), small);
    s += QStringLiteral("QLabel#rowTitle { color: %1; font-weight: bold; }").arg(rgba(GOLD));
    s += QStringLiteral("QLabel#rowInfo, QLabel#dim { color: %1; font-size: %2; }")
             .arg(rgba(TEXT_DIM), small);
    s += QStringLiteral("QLabel#empty { color: %1; font-size: %2; }").arg(rgba(TEXT_DIM), text);
    s += QStringLiteral("QLabel#badge { color: %1; font-size: %2; }").arg(rgba(OK_GREEN), small);
    s += QStringLiteral(
             "QLabel#banner, QLabel#plainWarning { background: %1; color: %2; border: %3 solid %4;"
             " border-radius: %5; padding: %6; font-weight: bold; }")
             .arg(rgba(DARK_RED_FACE), rgba(TEXT), border, rgba(GOLD), radius, pad);
    s += QStringLiteral("QLabel#connection { background: %1; color: %2; border: %3 solid %4;"
                        " border-radius: %5; padding: %6; font-weight: bold; font-size: %7; }")
             .arg(rgba(WAITING), rgba(TEXT), border, rgba(PALE_BLUE), radius, pad, small);
    // Where a user is, in the presence panel.
    s += QStringLiteral("QLabel[at=\"table\"] { color: %1; }").arg(rgba(AMBER));
    s += QStringLiteral("QLabel[at=\"game\"] { color: %1; }").arg(rgba(SALMON));
    s += QStringLiteral("QLabel[at=\"lobby\"] { color: %1; }").arg(rgba(PALE_BLUE));
    s += QStringLiteral("QLabel[empty=\"true\"] { color: %1; }").arg(rgba(TEXT_DIM));

    s += QStringLiteral("QLineEdit { background: rgba(0,0,0,90); color: %1; border: %2 solid %3;"
                        " border-radius: %4; padding: %5; min-height: %6; }")
             .arg(rgba(TEXT), border, with_alpha(GOLD, 120), radius, pad, px(70));
    s += QStringLiteral("QLineEdit:focus { border-color: %1; }").arg(rgba(GOLD));

    // Arguments are matched by number, not by position in the text: %7, the minimum width, stands
    // before %6, the side padding. Keep the argument order when editing the string.
    s += QStringLiteral(
             "QPushButton { background: %1; color: %2; font-weight: bold; border: none;"
             " border-radius: %3; font-size: %4; min-height: %5; min-width: %7; padding: 0 %6; }")
             .arg(rgba(GOLD), rgba(TEXT_DARK), radius, button, control, pad, px(130));
    s += QStringLiteral("QPushButton:pressed { background: %1; }").arg(rgba(GOLD_DIM));
    s += QStringLiteral("QPushButton:focus { border: %1 solid %2; }").arg(px(3), rgba(TEXT));
    // A role overrides just what it names, so a secondary button keeps the radius, font and height
    // of the base rule. Qt does not look at property selectors again when a property changes on a
    // styled widget; code that changes one must have the widget polished again.
    s += QStringLiteral("QPushButton[role=\"secondary\"] { background: %1; color: %2; }")
             .arg(rgba(GREEN_FACE), rgba(TEXT));
    s += QStringLiteral("QPushButton[role=\"danger\"] { background: %1; color: %2; }")
             .arg(rgba(RED_FACE), rgba(TEXT));
    s += QStringLiteral(
             "QPushButton[role=\"quiet\"] { background: %1; color: %2; border: %3 solid %4; }")
             .arg(rgba(BUTTON_DARK), rgba(TEXT), border, rgba(GOLD_DIM));
    s += QStringLiteral(
             "QPushButton[role=\"option\"] { background: %1; color: %2; border: %3 solid %4; }")
             .arg(rgba(BUTTON_DARK), rgba(TEXT), border, rgba(GOLD_DIM));
    s += QStringLiteral("QPushButton[role=\"option\"][chosen=\"true\"] { background: %1; color: %2;"
                        " border-color: %3; }")
             .arg(rgba(GOLD), rgba(TEXT_DARK), rgba(GOLD_BRIGHT));
    s +=
        QStringLiteral("QPushButton#bigOffline { background: %1; color: #ffffff; min-height: %2; }")
            .arg(rgba(GREEN_FACE), px(110));

    // Cards: table rows, the settings card, seats, the presence panel, dialogs.
    s += QStringLiteral("QFrame#card { background: %1; border: %2 solid %3; border-radius: %4; }")
             .arg(rgba(PANEL), px(2), rgba(PANEL_BORDER), radius);
    // An alpha of 45 out of 255 is about 18 percent, a green tint that lets the felt show through.
    s += QStringLiteral("QFrame#card[ready=\"true\"] { background: %1; border-color: %2; }")
             .arg(with_alpha(OK_GREEN, 45), rgba(OK_GREEN));
    s += QStringLiteral("QFrame#dialog { background: %1; border: %2 solid %3; border-radius: %4; }")
             .arg(rgba(QColor(10, 40, 24)), border, rgba(GOLD), radius);
    s += QStringLiteral("QWidget#overlay { background: rgba(0,0,0,170); }");
    // The table manager marks each row by its status.
    const std::pair<const char*, QColor> statuses[] = {
        {"waiting", YELLOW}, {"ready", ORANGE}, {"playing", OK_GREEN}, {"closed", GREY}};
    // Each status gets two rules, for the card's border and for the row's title. A status outside
    // the table keeps the plain card border and the gold title.
    for (const auto& [name, colour] : statuses) {
        s += QStringLiteral("QFrame#card[status=\"%1\"] { border-color: %2; }")
                 .arg(name, rgba(colour));
        s +=
            QStringLiteral("QLabel#rowTitle[status=\"%1\"] { color: %2; }").arg(name, rgba(colour));
    }
    // The child steps in the selector reach the viewport and then the content widget inside it;
    // both must be transparent for the felt to show behind a list.
    s += QStringLiteral(
        "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; border: none; }");
    s += QStringLiteral("QScrollBar:vertical { background: transparent; width: %1; }").arg(px(14));
    s += QStringLiteral(
             "QScrollBar::handle:vertical { background: %1; border-radius: %2; min-height: %3; }")
             .arg(with_alpha(GOLD, 110), px(7), px(60));
    // Zero height removes the arrow buttons at the ends of the vertical bar.
    s += QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line { height: 0; }");
    return s;
}

} // namespace vorta::online_style

namespace vorta {

// Styling at the initial size sets _unit, so a subclass may call px() in its own constructor.
OnlinePage::OnlinePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("onlinePage"));
    restyle();
}

// Rounds as the sheet does, so layout and style sizes agree. Even px(0) gives 1, so a true zero
// has to be written as a plain 0.
int OnlinePage::px(double units) const {
    return std::max(1, int(std::lround(units * _unit)));
}

// Sizes are rounded, so going from a unit of 0.5 to 0.501 yields the same sheet and skips the
// costly part. apply_unit() still runs, since a subclass may scale larger lengths that do change.
// The unit must be set first, because px() reads it.
void OnlinePage::restyle() {
    _unit = online_style::unit_for_size(size());
    QString next = online_style::sheet(_unit);
    // Restyling walks every child; a resize that leaves every pixel size alone skips it.
    if (next != _applied) {
        _applied = std::move(next);
        setStyleSheet(_applied);
    }
    apply_unit();
}

// An apply_unit() override runs inside this event, so it must not resize the page, which would
// lead back here.
void OnlinePage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    restyle();
}

// The radius is the longer side, so the corners stop short of the edge colour: at 1000 by 600 the
// centre is (500, 210) and the farthest corner lies about 634 away, some 63 percent of the way.
void OnlinePage::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QRadialGradient g(QPointF(width() / 2.0, height() * 0.35), std::max(width(), height()));
    g.setColorAt(0.0, online_style::FELT_CENTRE);
    g.setColorAt(1.0, online_style::FELT_EDGE);
    p.fillRect(rect(), g);
}

} // namespace vorta
