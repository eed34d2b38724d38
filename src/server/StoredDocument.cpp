/*
 * Finds and replaces top-level values in JSON text by their offsets, without building a document.
 * visitFields() drives a Scanner through key, colon, value and separator and reports each field;
 * fields() collects them, and rawValue() and withField() work from that list. afterLeadingFlag()
 * bypasses the scanner and compares only the start and the last byte. Returned keys and raw values
 * are views into the caller's text, which must outlive them.
 */
#include "server/StoredDocument.h"

namespace server::StoredDocument {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The position only moves forward, and a failed step does not restore it. peek() does not check
// the end, so callers test atEnd() first.
class Scanner {
public:
    explicit Scanner(std::string_view text) : _text(text) {}

    std::size_t position() const { return _at; }
    bool atEnd() const { return _at >= _text.size(); }
    char peek() const { return _text[_at]; }

    void skipSpace() {
        while (!atEnd() && isSpace(peek())) ++_at;
    }

    // Consumes only white space on a mismatch, so a caller can try ',' and then '}' at the same
    // place.
    bool take(char c) {
        skipSpace();
        if (atEnd() || peek() != c) return false;
        ++_at;
        return true;
    }

    // At an opening quote; leaves the position after the closing one.
    bool skipString() {
        ++_at;
        while (!atEnd()) {
            char c = _text[_at++];
            if (c == '\\') {
                if (atEnd()) return false;
                ++_at;
            } else if (c == '"') {
                return true;
            } else if (static_cast<unsigned char>(c) < 0x20) {
                return false;
            }
        }
        return false;
    }

    // One value of any kind; nested objects and arrays are walked without recursion.
    bool skipValue() {
        skipSpace();
        if (atEnd()) return false;
        char c = peek();
        if (c == '"') return skipString();
        if (c == '{' || c == '[') {
            // Holds the closers still owed, innermost last. For {"a":[1} it holds } and ], so the
            // } met first is a mismatch and the value is refused.
            std::vector<char> open;
            while (!atEnd()) {
                c = peek();
                if (c == '"') {
                    if (!skipString()) return false;
                    continue;
                }
                ++_at;
                if (c == '{' || c == '[') {
                    open.push_back(c == '{' ? '}' : ']');
                } else if (c == '}' || c == ']') {
                    if (open.empty() || open.back() != c) return false;
                    open.pop_back();
                    if (open.empty()) return true;
                }
            }
            return false;
        }
        std::size_t start = _at;
        while (!atEnd() && !isSpace(peek()) && peek() != ',' && peek() != '}' && peek() != ']') ++_at;
        // An empty run means no value, as in {"a":,"b":1}.
        return _at > start;
    }

private:
    std::string_view _text;
    std::size_t _at = 0;
};

}  // namespace

bool visitFields(std::string_view text, const std::function<bool(const Field&)>& visit) {
    Scanner scan(text);
    if (!scan.take('{')) return false;
    scan.skipSpace();
    if (!scan.take('}')) {
        for (;;) {
            scan.skipSpace();
            if (scan.atEnd() || scan.peek() != '"') return false;
            // In {"ab":1} the quote is at 1, so the key starts at 2; the scan stops at 5, and 5 -
            // 1 - 2 gives length 2.
            std::size_t keyStart = scan.position() + 1;
            if (!scan.skipString()) return false;
            std::string_view key = text.substr(keyStart, scan.position() - 1 - keyStart);
            if (!scan.take(':')) return false;
            scan.skipSpace();
            std::size_t valueBegin = scan.position();
            if (!scan.skipValue()) return false;
            // A stop counts as success even though the separator after this value has not been
            // read.
            if (!visit(Field{key, valueBegin, scan.position()})) return true;
            // The loop then demands a quote, so a trailing comma as in {"a":1,} is refused.
            if (scan.take(',')) continue;
            if (scan.take('}')) break;
            return false;
        }
    }
    scan.skipSpace();
    return scan.atEnd();
}

std::optional<std::vector<Field>> fields(std::string_view text) {
    std::vector<Field> out;
    if (!visitFields(text, [&](const Field& field) {
            out.push_back(field);
            return true;
        }))
        return std::nullopt;
    return out;
}

std::optional<std::string_view> rawValue(std::string_view text, std::string_view key) {
    auto all = fields(text);
    // Damage anywhere gives nullopt, even after the wanted key, since fields() walks the whole
    // text first.
    if (!all) return std::nullopt;
    for (const Field& field : *all) {
        if (field.key == key) return text.substr(field.valueBegin, field.valueEnd - field.valueBegin);
    }
    return std::nullopt;
}

std::optional<std::string> withField(std::string_view text, std::string_view key, std::string_view value) {
    auto all = fields(text);
    if (!all) return std::nullopt;
    std::string out;
    out.reserve(text.size() + key.size() + value.size() + 4);
    for (const Field& field : *all) {
        // With duplicate keys only the first is replaced, the same one rawValue() finds.
        if (field.key != key) continue;
        out.append(text.substr(0, field.valueBegin));
        out.append(value);
        out.append(text.substr(field.valueEnd));
        return out;
    }
    // fields() accepted the text, so its last character other than white space is the object's
    // closing brace. Adding b as 2 to {"a":1} gives {"a":1,"b":2}; an empty object gets no comma.
    // The key is written unescaped, so it must need no escaping.
    std::size_t close = text.find_last_of('}');
    out.append(text.substr(0, close));
    if (!all->empty()) out += ',';
    out += '"';
    out.append(key);
    out += "\":";
    out.append(value);
    out.append(text.substr(close));
    return out;
}

std::optional<std::string_view> afterLeadingFlag(std::string_view text, std::string_view key) {
    // The 4 counts {" before the key and ": after it. The length test comes first because substr()
    // throws when its start lies past the end.
    if (text.size() < key.size() + 4 || text[0] != '{' || text[1] != '"' ||
        text.substr(2, key.size()) != key || text.substr(2 + key.size(), 2) != "\":")
        return std::nullopt;
    std::string_view value = text.substr(key.size() + 4);
    for (std::string_view literal : {std::string_view("true"), std::string_view("false")}) {
        if (value.substr(0, literal.size()) != literal) continue;
        // The next character must end the value, so truex does not pass as true. For
        // {"f":true,"a":1} the result is ,"a":1}.
        std::string_view rest = value.substr(literal.size());
        // A row cut short does not end its object; it goes the checked way and is refused there.
        if (!rest.empty() && (rest.front() == ',' || rest.front() == '}') && text.back() == '}') return rest;
    }
    return std::nullopt;
}

}  // namespace server::StoredDocument
