/*
 * Builds fonts from one ordered family list and checks text against that list. The drawing font,
 * the application default and the glyph check take their families from the same function, so a
 * change there reaches all three.
 */
#include "font_chain.h"

#include <QApplication>
#include <QRawFont>
#include <vector>

namespace vorta::fonts {

QStringList families() {
    return {QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Color Emoji")};
}

QFont font(double pixel_size, bool bold) {
    QFont f;
    f.setFamilies(families());
    // Rounds to the nearest whole pixel, 12.5 to 13, and stays at 1 or more because Qt refuses a
    // pixel size of zero.
    f.setPixelSize(std::max(1, int(pixel_size + 0.5)));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

void apply_to_application() {
    QFont f = QApplication::font();
    f.setFamilies(families());
    QApplication::setFont(f);
}

QList<char32_t> missing_glyphs(const QString& text) {
    std::vector<QRawFont> chain;
    for (const QString& family : families()) {
        QFont f(family);
        f.setPixelSize(32);
        QRawFont raw = QRawFont::fromFont(f);
        // fromFont falls back to some other font when the family is absent; only the
        // family itself counts as part of the chain.
        if (raw.isValid() && raw.familyName() == family) chain.push_back(raw);
    }
    QList<char32_t> missing;
    for (char32_t cp : text.toUcs4()) {
        // The variation selector and the zero width joiner only steer how neighbouring characters
        // look, so lacking a glyph for them is no gap.
        if (QChar::isSpace(cp) || cp == 0xFE0F || cp == 0x200D) continue;
        bool found = false;
        for (const QRawFont& raw : chain) {
            if (raw.supportsCharacter(cp)) {
                found = true;
                break;
            }
        }
        if (!found && !missing.contains(cp)) missing.push_back(cp);
    }
    return missing;
}

} // namespace vorta::fonts
