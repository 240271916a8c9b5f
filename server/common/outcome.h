#pragma once
// A refusal is a value: an HTTP status and the Turkish text shown to the user.

#include <QString>
#include <utility>
#include <variant>

namespace vorta::server {

struct Refusal {
    int status = 400;
    QString error;
};

template <class T> class Outcome {
public:
    Outcome(T value) : _v(std::move(value)) {}
    Outcome(Refusal refusal) : _v(std::move(refusal)) {}
    bool ok() const { return std::holds_alternative<T>(_v); }
    T& value() { return std::get<T>(_v); }
    const T& value() const { return std::get<T>(_v); }
    const Refusal& refusal() const { return std::get<Refusal>(_v); }

private:
    std::variant<T, Refusal> _v;
};

inline Refusal refuse(int status, const char* text) {
    return {status, QString::fromUtf8(text)};
}

} // namespace vorta::server
