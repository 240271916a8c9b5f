#pragma once
// The one font chain every screen draws with: DejaVu Sans for letters, digits, the suit
// signs and the arrows, then Noto Color Emoji for the pictographs it lacks.

#include <QFont>
#include <QString>
#include <QStringList>

namespace vorta::fonts {

QStringList families();
QFont font(double pixel_size, bool bold = false);
// Makes the chain the application's default font, so ready-made controls use it too.
void apply_to_application();
// The code points of `text` that no font of the chain draws (white space aside).
QList<char32_t> missing_glyphs(const QString& text);

} // namespace vorta::fonts
