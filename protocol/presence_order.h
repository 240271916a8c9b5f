#pragma once
// The order of the lobby's list of who is online, which the server writes and a client keeps
// while changes come in: the people at the reader's table first, then everybody else; each
// part by name, compared without regard to case and then exactly, so that two names that
// differ in case alone still have one order. Plain C++: each side brings its own caseless
// comparison of its own string type (negative, zero or positive, as strcmp).

namespace vorta::protocol {

template <class Name, class Caseless>
bool presence_before(bool a_near, const Name& a, bool b_near, const Name& b, Caseless caseless) {
    if (a_near != b_near) return a_near;
    if (const int c = caseless(a, b); c != 0) return c < 0;
    return a < b;
}

} // namespace vorta::protocol
