#pragma once
// Rendering the game screen offscreen for the tests that look at it: every text drawn is
// noted with the size it was asked for and the size it got after shrinking into its box,
// and the picture is kept in the temporary folder for looking at.

#include "client/draw/kit.h"
#include "client/screens/game/game_controller.h"
#include "client/screens/game/game_paint.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <vector>

namespace game_pictures {

inline const QSizeF TALL(1080, 1920);
inline const QSizeF SHORT(1080, 1620);
// A 390 × 844 phone: the canvas follows its aspect.
inline const QSizeF PHONE(1080, 2337);
// The landscape canvases of a 1280 × 800 and a 1024 × 768 window.
inline const QSizeF WIDE(1728, 1080);
inline const QSizeF WIDE_4_3(1440, 1080);

struct Texts {
    QStringList squeezed; // texts shrunk below 70 % of the size asked for
    QStringList all;
    std::vector<QRectF> boxes; // the box each of `all` was drawn in, on the canvas

    QRectF box_of(const QString& text) const {
        const qsizetype i = all.lastIndexOf(text);
        return i < 0 ? QRectF() : boxes[size_t(i)];
    }
};

inline QImage render(vorta::game::GameController& c, QSizeF canvas, Texts* texts = nullptr) {
    QImage img(canvas.toSize(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::black);
    if (texts)
        vorta::kit::text_observer = [texts](const QString& s, double asked, int used,
                                            const QRectF& box, double) {
            texts->all << s;
            texts->boxes.push_back(box);
            if (used < 0.7 * asked)
                texts->squeezed << QStringLiteral("%1 (%2 -> %3)").arg(s).arg(asked).arg(used);
        };
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    vorta::game::paint_game(p, canvas, c, c.record());
    p.end();
    vorta::kit::text_observer = nullptr;
    return img;
}

inline void save(const QImage& img, QString name) {
    const QString dir = QDir::temp().filePath(QStringLiteral("vorta-game-pictures"));
    QDir().mkpath(dir);
    img.save(dir + '/' + name.replace(' ', '_') + ".png");
}

} // namespace game_pictures
