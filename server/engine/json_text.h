#pragma once
// A small writer of compact JSON text, for the documents written at every move: building them
// as QJsonObject and asking Qt for the text cost more than the move itself.

#include "cards.h"
#include "engine_state.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vorta::engine {

// Keys are written as given (plain ASCII names); texts are escaped.
class JsonText {
public:
    std::string out;

    JsonText& key(const char* k) {
        separate();
        out += '"';
        out += k;
        out += "\":";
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
        out += std::to_string(v);
    }
    void boolean(bool v) {
        separate();
        out += v ? "true" : "false";
    }
    void text(const std::string& v) {
        separate();
        out += '"';
        for (const char ch : v) {
            const auto c = static_cast<unsigned char>(ch);
            if (c == '"' || c == '\\') {
                out += '\\';
                out += ch;
            } else if (c < 0x20) {
                static const char hex[] = "0123456789abcdef";
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += ch;
            }
        }
        out += '"';
    }
    void text(const QString& v) { text(v.toStdString()); }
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
        } else {
            text(card_id(c));
        }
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
    std::vector<bool> _first;
    bool _after_key = false;
};

// The table's melds, each with its owner and its cards in their laid order; the same
// in the stored state and in every player's view.
void write_melds(JsonText& w, const std::vector<Meld>& melds);

// A set's result, as the views and the stored state carry it.
void write_set_result(JsonText& w, const SetResult& r);

} // namespace vorta::engine
