#pragma once
// A small writer of compact JSON text, for the documents written at every move: building them
// as QJsonObject and asking Qt for the text cost more than the move itself.

#include "cards.h"
#include "engine_state.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorta::engine {

// Keys are written as given (plain ASCII names); texts are escaped.
class JsonText {
public:
    std::string out;

    // A game's stored state is about 3 KB: written into room made once, not grown a dozen times.
    explicit JsonText(size_t room = 4096) {
        out.reserve(room);
        _first.reserve(16);
    }

    // Keys are literals, their length known where they are written.
    template <size_t N> JsonText& key(const char (&k)[N]) {
        separate();
        out += '"';
        out.append(k, N - 1);
        out.append("\":", 2);
        _after_key = true;
        return *this;
    }
    void open(char bracket) {
        separate();
        out += bracket;
        _first.push_back(true);
    }
    void close(char bracket) {
        out += bracket;
        _first.pop_back();
    }
    void integer(int64_t v) {
        separate();
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, v);
        out.append(digits, static_cast<size_t>(written.ptr - digits));
    }
    void boolean(bool v) {
        separate();
        out += v ? "true" : "false";
    }
    void text(const std::string& v) { text(std::string_view(v)); }
    void text(std::string_view v) {
        separate();
        out += '"';
        // Runs that need no escape are copied whole.
        size_t from = 0;
        for (size_t i = 0; i < v.size(); ++i) {
            const auto c = static_cast<unsigned char>(v[i]);
            if (c != '"' && c != '\\' && c >= 0x20) continue;
            out.append(v, from, i - from);
            from = i + 1;
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            }
        }
        out.append(v, from, v.size() - from);
        out += '"';
    }
    // Ids and names are mostly plain ASCII, written without a UTF-8 copy of their own.
    void text(const QString& v) {
        const QChar* p = v.constData();
        const qsizetype n = v.size();
        for (qsizetype i = 0; i < n; ++i)
            if (p[i].unicode() >= 0x80) {
                const QByteArray utf8 = v.toUtf8();
                text(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
                return;
            }
        _ascii.resize(static_cast<size_t>(n));
        for (qsizetype i = 0; i < n; ++i)
            _ascii[static_cast<size_t>(i)] = static_cast<char>(p[i].unicode());
        text(std::string_view(_ascii));
    }
    // JSON text written elsewhere, taken as one value.
    void raw(const QByteArray& json) {
        separate();
        out.append(json.constData(), static_cast<size_t>(json.size()));
    }
    void null() {
        separate();
        out += "null";
    }
    void card(CardIx c) {
        if (c < 0 || c >= CARD_COUNT) {
            null();
            return;
        }
        // Card ids are plain ASCII ("H-10#1"): nothing in them needs an escape.
        separate();
        out += '"';
        out += card_id(c);
        out += '"';
    }
    void cards(const std::vector<CardIx>& cs) {
        open('[');
        for (CardIx c : cs)
            card(c);
        close(']');
    }
    void ints(const std::array<int, SEATS>& v) {
        open('[');
        for (int x : v)
            integer(x);
        close(']');
    }

private:
    // A value right after its key takes no comma; any other value or key after the first
    // one of its object or array does.
    void separate() {
        if (_after_key) {
            _after_key = false;
            return;
        }
        if (_first.empty()) return;
        if (!_first.back()) out += ',';
        _first.back() = false;
    }
    std::vector<char> _first; // per open object or array: nothing written in it yet
    bool _after_key = false;
    std::string _ascii; // reused for QString texts
};

// The table's melds, each with its owner and its cards in their laid order; the same
// in the stored state and in every player's view.
void write_melds(JsonText& w, const std::vector<Meld>& melds);

// A set's result, as the views and the stored state carry it.
void write_set_result(JsonText& w, const SetResult& r);

// A set's shuffle as a revealed set shows it: set, version, starting seat, server seed,
// commitment and contributions by seat. `stored` adds what only the stored state keeps.
void write_shuffle(JsonText& w, const SetShuffle& sh, bool stored);

} // namespace vorta::engine
