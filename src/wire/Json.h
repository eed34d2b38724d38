#pragma once

#include "engine/Json.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

// JSON form of the records the game and the server exchange. A record lists its fields once:
//
//     struct PurchaseContext {
//         std::string order_number;
//         int qty = 0;
//         template <class V>
//         void visitFields(V& v) { v("order_number", order_number); v("qty", qty); }
//     };
//
// Writing puts the keys in that order; an empty std::optional is left out. Reading merges into the
// record: missing keys and nulls leave fields as they are, unknown keys are ignored, and a key of the
// wrong type (or a number that does not fit) leaves its field unchanged and makes the read report
// false while the other fields are still read. Numbers holding a whole value (3.0) read into
// integers; enums are their int values. Nothing here throws on bad input.

namespace wire {

using Json = engine::Json;

// The engine's guarded reader and writer, so that the game and the server refuse the same documents:
// deeper ones are refused before parsing (copying or writing a Json recurses once per level).
inline constexpr int kMaxJsonDepth = engine::kJsonMaxDepth;

// nullopt (and a message) when the text is not exactly one well-formed JSON document.
inline std::optional<Json> parseJson(std::string_view text, std::string* error = nullptr) {
    return engine::parseJson(text, error);
}
// Invalid UTF-8 inside strings comes out as U+FFFD instead of failing.
inline std::string dumpJson(const Json& json) { return engine::dumpJson(json); }

namespace detail {

struct Probe {
    template <class F>
    void operator()(std::string_view, F&) {}
};

template <class T>
concept Record = requires(T& record, Probe& probe) {
    record.visitFields(probe);
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
inline constexpr bool kUnsupported = false;

// "string", "number 2.5", "object"...
std::string describe(const Json& json);
// The float's own shortest decimal form, so 0.99f is written 0.99 and not 0.9900000095367432.
Json floatValue(float value);

class Errors {
public:
    void add(std::string_view path, std::string_view message);
    bool empty() const { return _text.empty(); }
    const std::string& text() const { return _text; }

private:
    std::string _text;
    int _count = 0;
};

template <class T>
Json write(const T& value);

struct Writer {
    Json& object;
    template <class F>
    void operator()(std::string_view name, F& field) {
        if constexpr (IsOptional<F>::value) {
            if (!field) return;
        }
        object[std::string(name)] = write(static_cast<const F&>(field));
    }
};

template <class T>
Json write(const T& value) {
    if constexpr (std::is_same_v<T, Json> || std::is_same_v<T, bool> || std::is_same_v<T, std::string>) {
        return Json(value);
    } else if constexpr (std::is_enum_v<T>) {
        return Json(static_cast<std::int64_t>(value));
    } else if constexpr (std::is_integral_v<T>) {
        return Json(value);
    } else if constexpr (std::is_same_v<T, float>) {
        return floatValue(value);
    } else if constexpr (std::is_floating_point_v<T>) {
        return std::isfinite(value) ? Json(static_cast<double>(value)) : Json(nullptr);
    } else if constexpr (IsOptional<T>::value) {
        return value ? write(*value) : Json(nullptr);
    } else if constexpr (IsVector<T>::value) {
        Json array = Json::array();
        for (const auto& element : value) array.push_back(write(element));
        return array;
    } else if constexpr (Record<T>) {
        Json object = Json::object();
        Writer writer{object};
        // visitFields serves both directions; the writer only reads the fields.
        const_cast<T&>(value).visitFields(writer);
        return object;
    } else {
        static_assert(kUnsupported<T>, "this type has no JSON form in wire");
    }
}

template <class T>
bool readInteger(const Json& json, T& out) {
    using Limits = std::numeric_limits<T>;
    if (json.is_number_unsigned()) {
        const auto value = json.get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(Limits::max())) return false;
        out = static_cast<T>(value);
        return true;
    }
    if (json.is_number_integer()) {
        const auto value = json.get<std::int64_t>();
        if (value < static_cast<std::int64_t>(Limits::min()) ||
            value > static_cast<std::int64_t>(Limits::max()))
            return false;
        out = static_cast<T>(value);
        return true;
    }
    if (json.is_number_float()) {
        const double value = json.get<double>();
        if (std::trunc(value) != value) return false;
        // max() + 1 is a power of two and exact as a double even where max() is not.
        if (value < static_cast<double>(Limits::min()) || value >= static_cast<double>(Limits::max()) + 1.0)
            return false;
        out = static_cast<T>(value);
        return true;
    }
    return false;
}

template <class T>
bool read(const Json& json, T& out, Errors& errors, const std::string& path);

struct Reader {
    const Json& object;
    Errors& errors;
    const std::string& path;
    bool ok = true;
    template <class F>
    void operator()(std::string_view name, F& field) {
        auto it = object.find(name);
        if (it == object.end()) return;
        if (it->is_null()) {
            if constexpr (IsOptional<F>::value) field.reset();
            return;
        }
        const std::string fieldPath = path.empty() ? std::string(name) : path + "." + std::string(name);
        ok = read(*it, field, errors, fieldPath) && ok;
    }
};

template <class T>
bool read(const Json& json, T& out, Errors& errors, const std::string& path) {
    auto fail = [&](std::string_view expected) {
        errors.add(path, fmt::format("expected {}, got {}", expected, describe(json)));
        return false;
    };
    if constexpr (std::is_same_v<T, Json>) {
        out = json;
        return true;
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!json.is_boolean()) return fail("true or false");
        out = json.get<bool>();
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!json.is_string()) return fail("a string");
        out = json.get_ref<const std::string&>();
        return true;
    } else if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> raw{};
        if (!readInteger(json, raw)) return fail("an integer");
        out = static_cast<T>(raw);
        return true;
    } else if constexpr (std::is_integral_v<T>) {
        if (!readInteger(json, out)) return fail("an integer that fits");
        return true;
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!json.is_number()) return fail("a number");
        const double value = json.get<double>();
        if (std::fabs(value) > static_cast<double>(std::numeric_limits<T>::max()))
            return fail("a number that fits");
        out = static_cast<T>(value);
        return true;
    } else if constexpr (IsOptional<T>::value) {
        if (json.is_null()) {
            out.reset();
            return true;
        }
        typename T::value_type value = out ? *out : typename T::value_type{};
        const bool ok = read(json, value, errors, path);
        if (ok) out = std::move(value);
        return ok;
    } else if constexpr (IsVector<T>::value) {
        if (!json.is_array()) return fail("an array");
        T result;
        bool ok = true;
        for (std::size_t i = 0; i < json.size(); ++i) {
            typename T::value_type element{};
            ok = read(json[i], element, errors, fmt::format("{}[{}]", path, i)) && ok;
            result.push_back(std::move(element));
        }
        // A list is taken whole or not at all, so one bad entry does not shift the others.
        if (ok) out = std::move(result);
        return ok;
    } else if constexpr (Record<T>) {
        if (!json.is_object()) return fail("an object");
        Reader reader{json, errors, path};
        out.visitFields(reader);
        return reader.ok;
    } else {
        static_assert(kUnsupported<T>, "this type has no JSON form in wire");
    }
}

}  // namespace detail

template <class T>
Json toJson(const T& value) {
    return detail::write(value);
}

template <class T>
std::string toJsonText(const T& value) {
    return dumpJson(toJson(value));
}

// Merges `json` into `value` (see the top of this file). On false, `error` says what was skipped.
template <class T>
bool fromJson(const Json& json, T& value, std::string* error = nullptr) {
    detail::Errors errors;
    const bool ok = detail::read(json, value, errors, std::string());
    if (error) *error = ok ? std::string() : errors.text();
    return ok;
}

// Text that does not parse leaves `value` untouched.
template <class T>
bool fromJsonText(std::string_view text, T& value, std::string* error = nullptr) {
    std::optional<Json> json = parseJson(text, error);
    if (!json) return false;
    return fromJson(*json, value, error);
}

}  // namespace wire
