#pragma once
// What a paint put where, for the tests that check a table's arrangement: the rectangle of
// every text line drawn, and the card and control rectangles the test reads from the
// screen's own hit records. `faults` names every pair that overlaps and everything that
// leaves the canvas.

#include "client/app/canvas_geometry.h"
#include "client/draw/kit.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace vorta::test {

struct PaintedBoxes {
    struct Box {
        QString name;
        QRectF rect;
    };
    std::vector<Box> texts, cards, controls;

    // Listens to the texts of the paints until `stop`, taking them back from the window's
    // pixels into the units of its canvas.
    void listen(const CanvasGeometry& g) {
        kit::text_observer = [](const QString&, double, int, const QRectF&, double) {};
        kit::drawn_text_observer = [this, g](const QString& s, const QRectF& r) {
            if (!s.trimmed().isEmpty())
                texts.push_back(
                    {s, QRectF(g.to_canvas(r.topLeft()), g.to_canvas(r.bottomRight()))});
        };
    }
    static void stop() {
        kit::text_observer = nullptr;
        kit::drawn_text_observer = nullptr;
    }

    void card(const QString& name, const QRectF& r) { cards.push_back({name, r}); }
    void control(const QString& name, const QRectF& r) { controls.push_back({name, r}); }

    QStringList faults(const QSizeF& canvas) const {
        QStringList out;
        // A line's box holds its leading and the glyphs' room below the baseline; two lines
        // set close under each other may share that much.
        // Side by side, texts keep a few units apart.
        const auto ink = [](const QRectF& r) {
            const double trim = std::min(3.0, r.height() * 0.12);
            return r.adjusted(-2, trim, 2, -trim);
        };
        const auto inside = [](const QRectF& outer, const QRectF& r) {
            return outer.adjusted(-2, -2, 2, 2).contains(r);
        };
        const auto name = [](const Box& b) {
            const QRectF& r = b.rect;
            return QStringLiteral("\"%1\" (%2,%3 %4x%5)")
                .arg(b.name)
                .arg(r.x(), 0, 'f', 0)
                .arg(r.y(), 0, 'f', 0)
                .arg(r.width(), 0, 'f', 0)
                .arg(r.height(), 0, 'f', 0);
        };
        const QRectF all(QPointF(0, 0), canvas);
        // The faces of cards and the labels of controls are theirs, not texts of the table: a
        // text belongs to the card or control its middle lies in (a suit sign's line may reach
        // below its card's edge).
        const auto card_of = [&](const QRectF& r) {
            return std::any_of(cards.begin(), cards.end(),
                               [&](const Box& c) { return c.rect.contains(r.center()); });
        };
        std::vector<const Box*> free_texts;
        std::vector<const Box*> owner(texts.size(), nullptr);
        for (size_t i = 0; i < texts.size(); ++i) {
            const Box& t = texts[i];
            if (card_of(t.rect)) continue;
            for (const Box& c : controls)
                if (c.rect.contains(t.rect.center())) owner[i] = &c;
            free_texts.push_back(&t);
        }
        for (size_t i = 0; i < free_texts.size(); ++i) {
            const Box& a = *free_texts[i];
            if (!inside(all, a.rect)) out << QStringLiteral("off the canvas: ") + name(a);
            for (size_t j = i + 1; j < free_texts.size(); ++j)
                if (ink(a.rect).intersects(ink(free_texts[j]->rect)))
                    out << QStringLiteral("texts overlap: %1 and %2")
                               .arg(name(a), name(*free_texts[j]));
            for (const Box& c : cards)
                if (ink(a.rect).intersects(c.rect))
                    out << QStringLiteral("text on a card: %1 and %2").arg(name(a), name(c));
        }
        for (size_t i = 0; i < texts.size(); ++i) {
            const Box& t = texts[i];
            if (card_of(t.rect)) continue;
            for (const Box& c : controls)
                if (&c != owner[i] && ink(t.rect).intersects(c.rect))
                    out << QStringLiteral("text on a control: %1 and %2").arg(name(t), name(c));
        }
        std::vector<const Box*> solid;
        for (const Box& c : cards)
            solid.push_back(&c);
        for (const Box& c : controls)
            solid.push_back(&c);
        for (size_t i = 0; i < solid.size(); ++i) {
            if (!inside(all, solid[i]->rect))
                out << QStringLiteral("off the canvas: ") + name(*solid[i]);
            for (size_t j = i + 1; j < solid.size(); ++j)
                if (solid[i]->rect.intersects(solid[j]->rect))
                    out << QStringLiteral("overlap: %1 and %2")
                               .arg(name(*solid[i]), name(*solid[j]));
        }
        return out;
    }
};

} // namespace vorta::test
