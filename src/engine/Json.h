#pragma once

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

// Records (profile, wire messages, content) are plain structs that list their fields once:
//
//     struct Reward {
//         int _coins = 0;
//         std::string _title;
//         std::vector<int> _spots;
//         template <class V>
//         void visitFields(V& v) { v("_coins", _coins); v("_title", _title); v("_spots", _spots); }
//     };
//
// or, when the JSON names are the member names, JSON_FIELDS(_coins, _title, _spots) inside the struct.
//
// Writing puts the fields in the order they are listed. Reading merges into an existing record:
//  - keys the document lacks leave their fields as they were, keys the record does not know are ignored;
//  - a key with the wrong type or an out-of-range number (1e30 into an int, -1 into an unsigned, 2.5
//    into an int) leaves that field unchanged and is reported; the other fields are still read, so the
//    call returns false with the record filled as far as it could be;
//  - a nested record merges the same way; a vector, list or map is replaced as a whole, and only when
//    every element reads (a pay table with one bad entry keeps its old contents rather than shifting);
//  - a document that is not an object leaves the record untouched.
// Numbers that hold a whole value, such as 3.0 or 1e6, read into integer fields. Enums are their int
// values. A std::optional is null when empty. Floats are written in their shortest form; NaN and
// infinity cannot be written in JSON and come out as null.
// No function here throws on bad input.

namespace engine {

using Json = nlohmann::ordered_json;

// Deeper documents are refused when parsed: copying or writing a Json recurses once per level, and a
// few thousand levels from outside input would run the stack out.
inline constexpr int kJsonMaxDepth = 512;

// nullopt (and a message) when the text is not one well-formed JSON document.
std::optional<Json> parseJson(std::string_view text, std::string* error = nullptr);
// Invalid UTF-8 inside strings is written as U+FFFD instead of failing.
std::string dumpJson(const Json& json, int indent = -1);

// Specialise for a type that needs its own JSON shape:
//     static Json write(const T&);
//     static bool read(const Json&, T&, std::string& error);  // leave the value unchanged on failure
template <class T>
struct JsonAdapter {};

namespace detail {

struct FieldProbe {
    template <class F>
    void operator()(std::string_view, F&) {}
};

}  // namespace detail

template <class T>
concept JsonRecord = requires(T& record, detail::FieldProbe& probe) {
    record.visitFields(probe);
};

template <class T>
concept HasJsonAdapter = requires(const T& in, T& out, const Json& json, std::string& error) {
    { JsonAdapter<T>::write(in) } -> std::convertible_to<Json>;
    { JsonAdapter<T>::read(json, out, error) } -> std::convertible_to<bool>;
};

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsSequence : std::false_type {};
template <class T, class A>
struct IsSequence<std::vector<T, A>> : std::true_type {};
template <class T, class A>
struct IsSequence<std::list<T, A>> : std::true_type {};

template <class T>
struct IsStringMap : std::false_type {};
template <class T, class C, class A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};

template <class T>
inline constexpr bool kUnsupported = false;

// Where a read is and what went wrong so far.
class ReadContext {
  public:
    void fail(std::string_view message);
    void pushField(std::string_view name);
    void pushIndex(std::size_t index);
    void pushKey(std::string_view key);
    void pop(std::size_t previousLength) { _path.resize(previousLength); }
    std::size_t pathLength() const { return _path.size(); }
    std::size_t errorCount() const { return _errorCount; }
    std::string message() const;

  private:
    std::string _path;
    std::vector<std::string> _messages;
    std::size_t _errorCount = 0;
};

// "string", "array", "number 1e+30"...
std::string describe(const Json& json);
Json shortestFloat(float value);

template <class T>
Json writeValue(const T& value);

struct FieldWriter {
    Json& object;
    template <class F>
    void operator()(std::string_view name, F& field) {
        object[std::string(name)] = writeValue(static_cast<const F&>(field));
    }
};

template <class T>
Json writeValue(const T& value) {
    if constexpr (HasJsonAdapter<T>) {
        return JsonAdapter<T>::write(value);
    } else if constexpr (std::is_same_v<T, Json>) {
        return value;
    } else if constexpr (std::is_same_v<T, bool>) {
        return Json(value);
    } else if constexpr (std::is_enum_v<T>) {
        return writeValue(static_cast<std::underlying_type_t<T>>(value));
    } else if constexpr (std::is_integral_v<T>) {
        if constexpr (std::is_signed_v<T>) {
            return Json(static_cast<std::int64_t>(value));
        } else {
            return Json(static_cast<std::uint64_t>(value));
        }
    } else if constexpr (std::is_same_v<T, float>) {
        return shortestFloat(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return Json(static_cast<double>(value));
    } else if constexpr (std::is_same_v<T, std::string>) {
        return Json(value);
    } else if constexpr (IsOptional<T>::value) {
        return value ? writeValue(*value) : Json(nullptr);
    } else if constexpr (IsSequence<T>::value) {
        Json array = Json::array();
        for (const typename T::value_type& element : value) array.push_back(writeValue(element));
        return array;
    } else if constexpr (IsStringMap<T>::value) {
        Json object = Json::object();
        for (const auto& [key, element] : value) object.emplace(key, writeValue(element));
        return object;
    } else if constexpr (JsonRecord<T>) {
        Json object = Json::object();
        FieldWriter writer{object};
        // visitFields is one non-const template for both directions; the writer only reads.
        const_cast<T&>(value).visitFields(writer);
        return object;
    } else {
        static_assert(kUnsupported<T>, "this type has no JSON form: add visitFields or a JsonAdapter");
    }
}

template <class T>
bool readInteger(const Json& json, T& out, ReadContext& context) {
    using Limits = std::numeric_limits<T>;
    if (!json.is_number()) {
        context.fail("expected an integer, got " + describe(json));
        return false;
    }
    if (json.is_number_unsigned()) {
        auto value = json.get<std::uint64_t>();
        if (value <= static_cast<std::uint64_t>(Limits::max())) {
            out = static_cast<T>(value);
            return true;
        }
    } else if (json.is_number_integer()) {
        auto value = json.get<std::int64_t>();
        bool fits;
        if constexpr (std::is_signed_v<T>) {
            fits = value >= static_cast<std::int64_t>(Limits::min()) &&
                   value <= static_cast<std::int64_t>(Limits::max());
        } else {
            fits =
                value >= 0 && static_cast<std::uint64_t>(value) <= static_cast<std::uint64_t>(Limits::max());
        }
        if (fits) {
            out = static_cast<T>(value);
            return true;
        }
    } else if (json.is_number_float()) {
        auto value = json.get<double>();
        if (std::trunc(value) != value) {
            context.fail(describe(json) + " is not a whole number");
            return false;
        }
        // max() + 1 is a power of two, so it is exact as a double even where max() is not.
        if (value >= static_cast<double>(Limits::min()) &&
            value < static_cast<double>(Limits::max() / 2 + 1) * 2.0) {
            out = static_cast<T>(value);
            return true;
        }
    }
    context.fail(describe(json) + " is out of range");
    return false;
}

template <class T>
bool readValue(const Json& json, T& out, ReadContext& context);

struct FieldReader {
    const Json& object;
    ReadContext& context;
    bool ok = true;
    template <class F>
    void operator()(std::string_view name, F& field) {
        auto it = object.find(name);
        if (it == object.end()) return;
        std::size_t mark = context.pathLength();
        context.pushField(name);
        ok = readValue(*it, field, context) && ok;
        context.pop(mark);
    }
};

template <class T>
bool readValue(const Json& json, T& out, ReadContext& context) {
    if constexpr (HasJsonAdapter<T>) {
        std::string error;
        if (JsonAdapter<T>::read(json, out, error)) return true;
        context.fail(error);
        return false;
    } else if constexpr (std::is_same_v<T, Json>) {
        out = json;
        return true;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!json.is_boolean()) {
            context.fail("expected true or false, got " + describe(json));
            return false;
        }
        out = json.get<bool>();
        return true;
    } else if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> raw{};
        if (!readInteger(json, raw, context)) return false;
        out = static_cast<T>(raw);
        return true;
    } else if constexpr (std::is_integral_v<T>) {
        return readInteger(json, out, context);
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!json.is_number()) {
            context.fail("expected a number, got " + describe(json));
            return false;
        }
        auto value = json.get<double>();
        if (std::isfinite(value) && std::fabs(value) > static_cast<double>(std::numeric_limits<T>::max())) {
            context.fail(describe(json) + " is out of range");
            return false;
        }
        out = static_cast<T>(value);
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!json.is_string()) {
            context.fail("expected a string, got " + describe(json));
            return false;
        }
        out = json.get_ref<const std::string&>();
        return true;
    } else if constexpr (IsOptional<T>::value) {
        using Inner = typename T::value_type;
        if (json.is_null()) {
            out.reset();
            return true;
        }
        // A record inside merges into what is there; anything else is taken only when it reads.
        Inner value = out ? *out : Inner{};
        bool ok = readValue(json, value, context);
        if (ok || (JsonRecord<Inner> && json.is_object())) out = std::move(value);
        return ok;
    } else if constexpr (IsSequence<T>::value) {
        if (!json.is_array()) {
            context.fail("expected an array, got " + describe(json));
            return false;
        }
        T result;
        bool ok = true;
        std::size_t index = 0;
        for (const Json& item : json) {
            typename T::value_type element{};
            std::size_t mark = context.pathLength();
            context.pushIndex(index++);
            ok = readValue(item, element, context) && ok;
            context.pop(mark);
            result.push_back(std::move(element));
        }
        if (ok) out = std::move(result);
        return ok;
    } else if constexpr (IsStringMap<T>::value) {
        if (!json.is_object()) {
            context.fail("expected an object, got " + describe(json));
            return false;
        }
        T result;
        bool ok = true;
        for (const auto& [key, item] : json.items()) {
            typename T::mapped_type element{};
            std::size_t mark = context.pathLength();
            context.pushKey(key);
            ok = readValue(item, element, context) && ok;
            context.pop(mark);
            result.insert_or_assign(key, std::move(element));
        }
        if (ok) out = std::move(result);
        return ok;
    } else if constexpr (JsonRecord<T>) {
        if (!json.is_object()) {
            context.fail("expected an object, got " + describe(json));
            return false;
        }
        FieldReader reader{json, context};
        out.visitFields(reader);
        return reader.ok;
    } else {
        static_assert(kUnsupported<T>, "this type has no JSON form: add visitFields or a JsonAdapter");
    }
}

}  // namespace detail

// A record becomes an object with its fields in declared order; any other supported value becomes
// the matching JSON value.
template <class T>
Json toJson(const T& value) {
    return detail::writeValue(value);
}

// Merges `json` into `value` as described at the top of this file. On false, `error` lists what was
// skipped ("_stats._wins: expected an integer, got string").
template <class T>
bool fromJson(const Json& json, T& value, std::string* error = nullptr) {
    detail::ReadContext context;
    bool ok = detail::readValue(json, value, context);
    if (error) *error = ok ? std::string() : context.message();
    return ok;
}

namespace detail {

// Appends `text` as a JSON string, byte for byte as dumpJson writes it.
void appendJsonString(std::string& out, std::string_view text);

template <class T>
void appendJsonText(std::string& out, const T& value);

struct FieldTextWriter {
    std::string& out;
    bool first = true;
    template <class F>
    void operator()(std::string_view name, F& field) {
        out += first ? '{' : ',';
        first = false;
        appendJsonString(out, name);
        out += ':';
        appendJsonText(out, static_cast<const F&>(field));
    }
};

// The compact text of writeValue(value) without building the document first: records, numbers, bools
// and strings are written straight out, anything else goes through the document. The profile is
// saved this way after every change of coins or experience, several times a round.
template <class T>
void appendJsonText(std::string& out, const T& value) {
    if constexpr (HasJsonAdapter<T> || std::is_same_v<T, Json>) {
        out += dumpJson(writeValue(value));
    } else if constexpr (std::is_same_v<T, bool>) {
        out += value ? "true" : "false";
    } else if constexpr (std::is_integral_v<T>) {
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, value);
        out.append(digits, written.ptr);
    } else if constexpr (std::is_same_v<T, std::string>) {
        appendJsonString(out, value);
    } else if constexpr (JsonRecord<T> && !IsOptional<T>::value && !IsSequence<T>::value &&
                         !IsStringMap<T>::value) {
        FieldTextWriter writer{out};
        const_cast<T&>(value).visitFields(writer);
        out += writer.first ? "{}" : "}";
    } else {
        out += dumpJson(writeValue(value));
    }
}

}  // namespace detail

template <class T>
std::string toJsonText(const T& value, int indent = -1) {
    if (indent < 0) {
        std::string out;
        detail::appendJsonText(out, value);
        return out;
    }
    return dumpJson(toJson(value), indent);
}

// Text that does not parse leaves `value` untouched.
template <class T>
bool fromJsonText(std::string_view text, T& value, std::string* error = nullptr) {
    std::optional<Json> json = parseJson(text, error);
    if (!json) return false;
    return fromJson(*json, value, error);
}

}  // namespace engine

#define ENGINE_JSON_PARENS ()
#define ENGINE_JSON_EXPAND(...) \
    ENGINE_JSON_EXPAND4(ENGINE_JSON_EXPAND4(ENGINE_JSON_EXPAND4(ENGINE_JSON_EXPAND4(__VA_ARGS__))))
#define ENGINE_JSON_EXPAND4(...) \
    ENGINE_JSON_EXPAND3(ENGINE_JSON_EXPAND3(ENGINE_JSON_EXPAND3(ENGINE_JSON_EXPAND3(__VA_ARGS__))))
#define ENGINE_JSON_EXPAND3(...) \
    ENGINE_JSON_EXPAND2(ENGINE_JSON_EXPAND2(ENGINE_JSON_EXPAND2(ENGINE_JSON_EXPAND2(__VA_ARGS__))))
#define ENGINE_JSON_EXPAND2(...) \
    ENGINE_JSON_EXPAND1(ENGINE_JSON_EXPAND1(ENGINE_JSON_EXPAND1(ENGINE_JSON_EXPAND1(__VA_ARGS__))))
#define ENGINE_JSON_EXPAND1(...) __VA_ARGS__
#define ENGINE_JSON_FOR_EACH(macro, ...) \
    __VA_OPT__(ENGINE_JSON_EXPAND(ENGINE_JSON_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define ENGINE_JSON_FOR_EACH_STEP(macro, first, ...) \
    macro(first) __VA_OPT__(ENGINE_JSON_FOR_EACH_AGAIN ENGINE_JSON_PARENS(macro, __VA_ARGS__))
#define ENGINE_JSON_FOR_EACH_AGAIN() ENGINE_JSON_FOR_EACH_STEP
#define ENGINE_JSON_VISIT_FIELD(field) engineJsonVisitor(#field, field);

// Declares visitFields with each member's own name as its JSON key, in the order given.
#define JSON_FIELDS(...)                                           \
    template <class EngineJsonVisitor>                             \
    void visitFields(EngineJsonVisitor& engineJsonVisitor) {       \
        ENGINE_JSON_FOR_EACH(ENGINE_JSON_VISIT_FIELD, __VA_ARGS__) \
    }
