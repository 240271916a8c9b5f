#pragma once
// The plain-text log of the offline table: one file per visit, one line per event and a
// dump of the table after each important step. Writes are flushed per line (a dump is
// flushed as one block), so the file is complete up to the last event. A file that cannot
// be created makes every write a no-op.

#include <QDateTime>
#include <QString>

namespace vorta {

class OfflineGame;

class GameLog {
public:
    static void open(OfflineGame& m);
    static void line(OfflineGame& m, const QString& text);
    static void state(OfflineGame& m, const QString& action);

    static QString hand_text(const OfflineGame& m);
    static QString buttons_text(const OfflineGame& m);
    static QString melds_text(const OfflineGame& m);
    static QString groups_text(const OfflineGame& m);

    // "oyunlog_%04d%02d%02d_%02d%02d%02d.txt" for the given local time.
    static QString file_name(const QDateTime& when);
};

} // namespace vorta
