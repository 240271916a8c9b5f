#pragma once
// The links that open the program at a private table: "vorta:masa/CODE" for the desktop
// program, and the web page's own address with "?masa=CODE" for the browser build.

#include <QString>
#include <QStringList>

namespace vorta::services::table_link {

inline constexpr char scheme[] = "vorta";
inline constexpr char query_key[] = "masa";

// The code in a link of either kind (case and blanks do not matter); empty when there is none.
QString code_in(const QString& link);
// The first code among the program's arguments (a desktop that opens a "vorta:" link passes it
// as one) or in the page's address; empty when there is none.
QString code_at_start(const QStringList& program_args, const QString& page_address = {});
// The address of the page the browser build runs in; empty elsewhere.
QString page_address();
QString desktop_link(const QString& code);
// `base_url` is the server's, which serves the browser build at its root.
QString browser_link(const QString& base_url, const QString& code);

} // namespace vorta::services::table_link
