#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server {

// A one-pass reader for the documents the server stores: it checks a JSON text and prints it the way
// the server stores JSON (ordered_json's compact dump of its parse), without building the tree. A save
// of a 3 KB profile spent most of its time building and freeing that tree only to look at a dozen
// values and print it again.
//
// It takes only what it is sure to print exactly as the tree would: ASCII text, the short escapes,
// whole numbers of up to 18 digits, objects without repeated keys. Anything else (\u escapes, other
// bytes, repeated keys, "-0", deeper nesting than allowed, and every malformed text) gives nullopt, and
// the caller goes the tree's way, which also names the problem.
namespace CanonicalJson {

enum class Kind : unsigned char { NUL = 0, TRUE, FALSE, INTEGER, FLOAT, STRING, ARRAY, OBJECT };

struct Value {
    Kind kind = Kind::NUL;
    // Index of the array or object holding it; -1 for the root.
    int parent = -1;
    // Of the member's key inside `text`, without quotes; empty for array elements and the root.
    std::size_t keyBegin = 0;
    std::size_t keyEnd = 0;
    // The value's own text is text.substr(begin, end - begin).
    std::size_t begin = 0;
    std::size_t end = 0;
    // INTEGER only.
    long long integer = 0;
    // Index of the first value after this one and everything inside it: the next sibling, if any.
    int next = 0;
};

struct Document {
    // The print.
    std::string text;
    // Every value in document order; the root first.
    std::vector<Value> values;

    std::string_view key(const Value& value) const {
        return std::string_view(text).substr(value.keyBegin, value.keyEnd - value.keyBegin);
    }
    std::string_view raw(const Value& value) const {
        return std::string_view(text).substr(value.begin, value.end - value.begin);
    }
    // The member `name` of the object at `objectIndex`, or -1.
    int member(int objectIndex, std::string_view name) const;
    // The array's or object's direct children, in order.
    std::vector<int> children(int index) const;
};

std::optional<Document> read(std::string_view text, int maxDepth);

}  // namespace CanonicalJson

}  // namespace server
