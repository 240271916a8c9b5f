// Draws the page's icons for a phone's home screen: a card of the game on the table's felt.
//   web-icons OUTDIR    writes icon-192.png, icon-512.png and icon-maskable-512.png
// tools/web builds it with the machine's Qt and runs it offscreen.
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// The felt of the table and the card's colours, as the client paints them.
const QColor felt(18, 92, 52);
const QColor gold(242, 200, 75);
const QColor face(250, 248, 240);
const QColor red(200, 40, 40);

// A maskable icon fills its square and keeps the card inside the middle part that every
// platform's mask leaves.
QImage draw(int side, bool maskable) {
    QImage img(side, side, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    if (maskable) {
        p.fillRect(img.rect(), felt);
    } else {
        p.setPen(Qt::NoPen);
        p.setBrush(felt);
        p.drawRoundedRect(QRectF(0, 0, s, s), s * 0.18, s * 0.18);
    }
    // The card: upright, a gold rim, the letter V in red.
    const qreal scale = maskable ? 0.62 : 0.78;
    const qreal h = s * scale, w = h * 0.7;
    const QRectF card((s - w) / 2, (s - h) / 2, w, h);
    p.setPen(QPen(gold, s * 0.025));
    p.setBrush(face);
    p.drawRoundedRect(card, w * 0.12, w * 0.12);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setBold(true);
    f.setPixelSize(int(h * 0.62));
    p.setFont(f);
    p.setPen(red);
    p.drawText(card, Qt::AlignCenter, QStringLiteral("V"));
    return img;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) return 2;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const bool ok = draw(192, false).save(out.filePath(QStringLiteral("icon-192.png"))) &&
                    draw(512, false).save(out.filePath(QStringLiteral("icon-512.png"))) &&
                    draw(512, true).save(out.filePath(QStringLiteral("icon-maskable-512.png")));
    return ok ? 0 : 1;
}
