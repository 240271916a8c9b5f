/*
 * Parses and builds table links. Both link forms and both start-up sources pass through one check,
 * so a parsed code is either empty or 4 to 12 characters of A-Z and 0-9.
 */
#include "client/services/table_link.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#ifdef Q_OS_WASM
#include <emscripten/val.h>
#endif

namespace vorta::services::table_link {

namespace {
QString clean(const QString& code) {
    static const QRegularExpression shape(QStringLiteral("^[A-Z0-9]{4,12}$"));
    // Normalised before the match: " ab12 " gives "AB12", while "ab1" is too short and gives an
    // empty string.
    const QString c = code.trimmed().toUpper();
    return shape.match(c).hasMatch() ? c : QString();
}
} // namespace

QString code_in(const QString& link) {
    const QUrl url(link.trimmed());
    if (!url.isValid()) return {};
    if (url.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0) {
        // "vorta:masa/CODE" and "vorta://masa/CODE" alike.
        QString rest = url.toString(QUrl::RemoveScheme);
        // The second form still starts with "//" here; without the slashes both split into "masa"
        // and "CODE".
        while (rest.startsWith(u'/'))
            rest.remove(0, 1);
        const QStringList parts = rest.split(u'/', Qt::SkipEmptyParts);
        if (parts.size() == 2 &&
            parts[0].compare(QLatin1String(query_key), Qt::CaseInsensitive) == 0)
            return clean(parts[1]);
        return {};
    }
    // For other schemes only the query counts, not the host or path.
    if (!url.hasQuery()) return {};
    return clean(QUrlQuery(url).queryItemValue(QLatin1String(query_key)));
}

QString code_at_start(const QStringList& program_args, const QString& page_address) {
    // An argument without a usable code is passed over, and the page's address is read only when
    // no argument gives one.
    for (const QString& arg : program_args)
        if (arg.startsWith(QLatin1String(scheme) + u':', Qt::CaseInsensitive))
            if (const QString code = code_in(arg); !code.isEmpty()) return code;
    return page_address.isEmpty() ? QString() : code_in(page_address);
}

QString page_address() {
#ifdef Q_OS_WASM
    return QString::fromStdString(emscripten::val::global("location")["href"].as<std::string>());
#else
    return {};
#endif
}

QString desktop_link(const QString& code) {
    return QLatin1String(scheme) + u':' + QLatin1String(query_key) + u'/' + code;
}

QString browser_link(const QString& base_url, const QString& code) {
    QUrl url(base_url);
    QString path = url.path();
    // An empty path becomes "/", so the query follows a slash.
    if (!path.endsWith(u'/')) path += u'/';
    url.setPath(path);
    url.setQuery(QLatin1String(query_key) + u'=' + code);
    return url.toString();
}

} // namespace vorta::services::table_link
