/*
 * Checks the two readings of one tagged string: richTextToPangoMarkup turns the tags into Pango
 * markup, and richTextToPlain drops them. A table pins the exact output of both for each input,
 * and the markup also goes through Pango's own parser. A second test feeds in broken strings and
 * asks just that Pango can still parse the result.
 */
#include "engine/host/RichText.h"

#include <gtest/gtest.h>

#include <pango/pango.h>

using engine::richTextToPangoMarkup;
using engine::richTextToPlain;

namespace {
bool pangoAccepts(const std::string& markup) {
    GError* error = nullptr;
    // The output pointers are null because only the verdict is wanted. On failure Pango allocates
    // the error, which the caller has to free.
    const bool ok = pango_parse_markup(markup.c_str(), -1, 0, nullptr, nullptr, nullptr, &error);
    if (error != nullptr) g_error_free(error);
    return ok;
}
}  // namespace

TEST(RichText, TagsBecomePangoMarkup) {
    struct Case {
        const char* in;
        const char* markup;
        const char* plain;
    };
    // Pango counts sizes in 1024ths of a point, so 40 becomes 40 * 1024 = 40960. Signed sizes are
    // added to the base of 30: +10 gives 40960 again and -10 gives 20 * 1024 = 20480. The alpha
    // byte 80 is 128 of 255, hence 50%. An open tag is closed at the end, while a stray closing
    // tag is escaped.
    const Case cases[] = {
        {"plain", "plain", "plain"},
        {"<b>BIG</b> win", "<b>BIG</b> win", "BIG win"},
        {"<color=#ff8800>gold</color>", "<span foreground=\"#ff8800\">gold</span>", "gold"},
        {"<color=#ccc>grey</color>", "<span foreground=\"#cccccc\">grey</span>", "grey"},
        {"<color=red>hot</color>", "<span foreground=\"#ff0000\">hot</span>", "hot"},
        {"<color=#ffffff80>half</color>", "<span foreground=\"#ffffff\" alpha=\"50%\">half</span>", "half"},
        {"<size=40>x</size>", "<span size=\"40960\">x</span>", "x"},
        {"<size=+10>x</size>", "<span size=\"40960\">x</span>", "x"},
        {"<size=-10>x</size>", "<span size=\"20480\">x</span>", "x"},
        {"<s>10</s> 20", "<s>10</s> 20", "10 20"},
        {"2<sup>x</sup> PAYOUT", "2<sup>x</sup> PAYOUT", "2x PAYOUT"},
        {"H<sub>2</sub>O", "H<sub>2</sub>O", "H2O"},
        {"line\\nnext", "line\nnext", "line\nnext"},
        // Malformed or unknown: shown as text, never broken markup.
        {"<wobble>x</wobble>", "&lt;wobble&gt;x&lt;/wobble&gt;", "<wobble>x</wobble>"},
        {"<color=nope>x</color>", "&lt;color=nope&gt;x&lt;/color&gt;", "<color=nope>x</color>"},
        {"<b>open", "<b>open</b>", "open"},
        {"close</b>", "close&lt;/b&gt;", "close</b>"},
        {"a < b & c > d", "a &lt; b &amp; c &gt; d", "a < b & c > d"},
        {"<size=abc>x", "&lt;size=abc&gt;x", "<size=abc>x"},
        {"<b><color=#fff>x</b>y", "<b><span foreground=\"#ffffff\">x</span></b>y", "xy"},
        {"<", "&lt;", "<"},
        {"<>", "&lt;&gt;", "<>"},
    };
    for (const Case& c : cases) {
        const std::string markup = richTextToPangoMarkup(c.in, 30);
        EXPECT_EQ(markup, c.markup) << c.in;
        EXPECT_TRUE(pangoAccepts(markup)) << c.in << " -> " << markup;
        EXPECT_EQ(richTextToPlain(c.in), c.plain) << c.in;
    }
}

TEST(RichText, AnyBytesGiveValidMarkup) {
    const char* nasty[] = {"<color=#12345>x", "<size=+>y", "</>", "<<b>>", "<b></s></b>", "<size=1e9>z</size>",
                           "<color=\"#fff\">q</color>", "<sup><sub>deep</sup></sub>", "&amp;&", "\\", "\\n\\"};
    for (const char* s : nasty) EXPECT_TRUE(pangoAccepts(richTextToPangoMarkup(s, 30))) << s;
}
