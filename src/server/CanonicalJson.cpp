/*
 * Checks a JSON text and writes its compact print in one recursive pass, recording each value in a
 * flat list as it goes. The reader appends to the document's text and values together, so the
 * recorded positions are offsets into the print, not into the input. A failure at any depth
 * returns false all the way up, and the half-built document is thrown away. Lookups afterwards
 * walk the flat list by skipping from sibling to sibling.
 */
#include "server/CanonicalJson.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstdlib>

namespace server::CanonicalJson {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Bytes a string holds as they are: printable ASCII but the quote and the backslash.
constexpr auto PLAIN = [] {
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c) plain[static_cast<std::size_t>(c)] = c != '"' && c != '\\';
    return plain;
}();

class Reader {
public:
    Reader(std::string_view in, int maxDepth, Document& document)
        : _in(in), _maxDepth(maxDepth), _out(document.text), _values(document.values) {}

    bool document() {
        _out.reserve(_in.size());
        _values.reserve(_in.size() / 12 + 4);
        skipSpace();
        if (!value(-1, 0, 0, 0)) return false;
        skipSpace();
        // Anything but white space after the root value refuses the whole text.
        return _at == _in.size();
    }

private:
    void skipSpace() {
        while (_at < _in.size() && isSpace(_in[_at])) ++_at;
    }

    bool literal(std::string_view word) {
        // Only the word itself is checked: in "nullx" the x is left for the caller, which expects
        // a comma, a closing bracket or the end there, and refuses it.
        if (_in.substr(_at, word.size()) != word) return false;
        _out.append(word);
        _at += word.size();
        return true;
    }

    // The string at _at (its opening quote), copied with its escapes as the tree's dump writes them.
    bool string(bool isKey) {
        ++_at;
        _out += '"';
        for (;;) {
            // Plain bytes are copied as one run; the loop then stops at a quote, a backslash, a
            // byte outside the table or the end of input.
            std::size_t run = _at;
            while (run < _in.size() && PLAIN[static_cast<unsigned char>(_in[run])]) ++run;
            _out.append(_in.substr(_at, run - _at));
            _at = run;
            if (_at >= _in.size()) return false;
            char c = _in[_at];
            if (c == '"') {
                ++_at;
                _out += '"';
                return true;
            }
            // Control characters are not allowed raw; other bytes and \u escapes go the tree's way.
            if (c != '\\' || isKey || _at + 1 >= _in.size()) return false;
            // Escapes get this far only in values. A key with any backslash is refused, so the
            // printed key is also its decoded name and can be compared byte for byte.
            char escaped = _in[_at + 1];
            switch (escaped) {
                case '"':
                case '\\':
                case 'b':
                case 'f':
                case 'n':
                case 'r':
                case 't':
                    _out += '\\';
                    _out += escaped;
                    break;
                // The dump writes the slash plain.
                case '/': _out += '/'; break;
                default: return false;
            }
            _at += 2;
        }
    }

    bool number(Value& value) {
        std::size_t start = _at;
        if (_at < _in.size() && _in[_at] == '-') ++_at;
        if (_at >= _in.size() || !isDigit(_in[_at])) return false;
        // A leading zero stands alone: "01" leaves the 1 unread, and the caller refuses it as
        // unexpected text.
        if (_in[_at] == '0') {
            ++_at;
        } else {
            while (_at < _in.size() && isDigit(_in[_at])) ++_at;
        }
        bool isFloat = false;
        if (_at < _in.size() && _in[_at] == '.') {
            isFloat = true;
            ++_at;
            if (_at >= _in.size() || !isDigit(_in[_at])) return false;
            while (_at < _in.size() && isDigit(_in[_at])) ++_at;
        }
        if (_at < _in.size() && (_in[_at] == 'e' || _in[_at] == 'E')) {
            isFloat = true;
            ++_at;
            if (_at < _in.size() && (_in[_at] == '+' || _in[_at] == '-')) ++_at;
            if (_at >= _in.size() || !isDigit(_in[_at])) return false;
            while (_at < _in.size() && isDigit(_in[_at])) ++_at;
        }
        std::string_view token = _in.substr(start, _at - start);
        if (isFloat) {
            // Printed by the tree's own writer, so the digits are exactly the ones a parse and dump give.
            std::string copy(token);
            char* end = nullptr;
            // strtod needs the terminated copy, since the token is a view into the input. A value
            // too large for a double, such as 1e999, comes back infinite and is refused.
            double parsed = std::strtod(copy.c_str(), &end);
            if (end != copy.c_str() + copy.size() || !std::isfinite(parsed)) return false;
            value.kind = Kind::FLOAT;
            _out += nlohmann::ordered_json(parsed).dump();
            return true;
        }
        // The tree keeps "-0" as 0, and numbers past 18 digits may not fit a whole-number type.
        std::size_t digits = token.size() - (token.front() == '-' ? 1 : 0);
        if (token == "-0" || digits > 18) return false;
        long long magnitude = 0;
        // Eighteen digits stay below the long long limit, so this cannot overflow. For "-120" the
        // sign is skipped, the loop gives 1, 12, 120, and the sign is applied afterwards.
        for (char c : token.substr(token.size() - digits)) magnitude = magnitude * 10 + (c - '0');
        value.kind = Kind::INTEGER;
        value.integer = token.front() == '-' ? -magnitude : magnitude;
        _out.append(token);
        return true;
    }

    bool value(int parent, std::size_t keyBegin, std::size_t keyEnd, int depth) {
        if (_at >= _in.size()) return false;
        int index = static_cast<int>(_values.size());
        // The entry is added before its children are read, so a parent comes before its contents
        // in the list. Its kind, end and next are filled in below.
        _values.push_back(Value{Kind::NUL, parent, keyBegin, keyEnd, _out.size(), 0, 0, 0});
        char c = _in[_at];
        bool ok = false;
        Kind kind = Kind::NUL;
        switch (c) {
            case '{':
                kind = Kind::OBJECT;
                ok = object(index, depth + 1);
                break;
            case '[':
                kind = Kind::ARRAY;
                ok = array(index, depth + 1);
                break;
            case '"':
                kind = Kind::STRING;
                ok = string(false);
                break;
            case 't':
                kind = Kind::TRUE;
                ok = literal("true");
                break;
            case 'f':
                kind = Kind::FALSE;
                ok = literal("false");
                break;
            case 'n':
                kind = Kind::NUL;
                ok = literal("null");
                break;
            default: {
                Value number{};
                ok = this->number(number);
                kind = number.kind;
                _values[static_cast<std::size_t>(index)].integer = number.integer;
            }
        }
        if (!ok) return false;
        // Taken only now, because reading children can grow the vector and would leave an earlier
        // reference dangling.
        Value& stored = _values[static_cast<std::size_t>(index)];
        stored.kind = kind;
        stored.end = _out.size();
        // In {"a":1,"b":[2,3]} the object is 0, the 1 is 1, the array is 2 and its elements are 3
        // and 4. The object and the array both get next 5, while the 1 gets next 2, the array
        // beside it.
        stored.next = static_cast<int>(_values.size());
        return true;
    }

    bool object(int index, int depth) {
        // Only containers count towards depth. With a limit of 1, {"a":1} passes but {"a":[]} is
        // refused, because the array is at depth 2.
        if (depth > _maxDepth) return false;
        ++_at;
        _out += '{';
        skipSpace();
        if (_at < _in.size() && _in[_at] == '}') {
            ++_at;
            _out += '}';
            return true;
        }
        // Keys of the objects still open, so a repeated one is caught.
        std::size_t keysBase = _keys.size();
        for (bool first = true;; first = false) {
            if (!first) _out += ',';
            skipSpace();
            if (_at >= _in.size() || _in[_at] != '"') return false;
            // Skips the opening quote about to be written: for the first key of a root object the
            // print holds one byte, so the key begins at 2.
            std::size_t keyBegin = _out.size() + 1;
            if (!string(true)) return false;
            std::size_t keyEnd = _out.size() - 1;
            // This view is valid only until the print grows again, which is why the stack keeps
            // offsets.
            std::string_view key = std::string_view(_out).substr(keyBegin, keyEnd - keyBegin);
            for (std::size_t k = keysBase; k < _keys.size(); ++k) {
                const auto& [b, e] = _keys[k];
                if (std::string_view(_out).substr(b, e - b) == key) return false;
            }
            _keys.emplace_back(keyBegin, keyEnd);
            skipSpace();
            if (_at >= _in.size() || _in[_at] != ':') return false;
            ++_at;
            _out += ':';
            skipSpace();
            if (!value(index, keyBegin, keyEnd, depth)) return false;
            skipSpace();
            if (_at >= _in.size()) return false;
            if (_in[_at] == ',') {
                // After a comma the loop demands another key, so a trailing comma is refused.
                ++_at;
                continue;
            }
            if (_in[_at] != '}') return false;
            ++_at;
            _out += '}';
            // Drops this object's keys so that the enclosing object again sees only its own.
            _keys.resize(keysBase);
            return true;
        }
    }

    bool array(int index, int depth) {
        if (depth > _maxDepth) return false;
        ++_at;
        _out += '[';
        skipSpace();
        if (_at < _in.size() && _in[_at] == ']') {
            ++_at;
            _out += ']';
            return true;
        }
        for (bool first = true;; first = false) {
            if (!first) _out += ',';
            skipSpace();
            // Elements carry an empty key range. A closing bracket right after a comma lands here,
            // is no valid value, and fails.
            if (!value(index, 0, 0, depth)) return false;
            skipSpace();
            if (_at >= _in.size()) return false;
            if (_in[_at] == ',') {
                ++_at;
                continue;
            }
            if (_in[_at] != ']') return false;
            ++_at;
            _out += ']';
            return true;
        }
    }

    std::string_view _in;
    std::size_t _at = 0;
    int _maxDepth;
    std::string& _out;
    std::vector<Value>& _values;
    // Offsets into _out; offsets stay valid while _out grows.
    std::vector<std::pair<std::size_t, std::size_t>> _keys;
};

}  // namespace

int Document::member(int objectIndex, std::string_view name) const {
    const Value& object = values[static_cast<std::size_t>(objectIndex)];
    // The first child sits right after its object, and each next jumps over everything nested in a
    // member, so keys of inner objects are not matched. The index is not checked: a -1 from an
    // earlier lookup must not be passed in.
    for (int i = objectIndex + 1; i < object.next; i = values[static_cast<std::size_t>(i)].next) {
        if (key(values[static_cast<std::size_t>(i)]) == name) return i;
    }
    return -1;
}

std::vector<int> Document::children(int index) const {
    std::vector<int> out;
    const Value& parent = values[static_cast<std::size_t>(index)];
    // For a scalar, next is index + 1, so the loop does not run and the result is empty.
    for (int i = index + 1; i < parent.next; i = values[static_cast<std::size_t>(i)].next) out.push_back(i);
    return out;
}

std::optional<Document> read(std::string_view text, int maxDepth) {
    Document document;
    Reader reader(text, maxDepth, document);
    if (!reader.document()) return std::nullopt;
    // Values hold offsets instead of pointers, so they stay correct when the document is moved or
    // copied.
    return document;
}

}  // namespace server::CanonicalJson
