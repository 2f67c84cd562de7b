// JSON string escaping, XML attribute escaping and the JUnit CDATA text.
#include "report/escape.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace test_runner {
namespace {

// Put in place of invalid UTF-8, not always once per fault: a sequence cut short, \xe2\x80, gives
// one, while the encoded surrogate \xed\xa0\x80 gives three, one for each byte.
const std::string REPLACEMENT = "\xef\xbf\xbd";  // U+FFFD

// Both members are strings with a length and not plain pointers, so a row can hold a NUL byte;
// such rows pass the length 1 explicitly.
struct Case {
    std::string input;
    std::string expected;
};

TEST(JsonEscape, EscapesQuotesBackslashesAndControls) {
    const std::vector<Case> cases = {
        {"", ""},
        {"plain text", "plain text"},
        {"tab\there", "tab\\there"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"C:\\dir\\file.cpp", "C:\\\\dir\\\\file.cpp"},
        {"\b\t\n\f\r", "\\b\\t\\n\\f\\r"},
        {std::string("\0", 1), "\\u0000"},
        {"\x01", "\\u0001"},
        {"\x07", "\\u0007"},
        {"\x0b", "\\u000b"},
        {"\x0e", "\\u000e"},
        {"\x1b[31m", "\\u001b[31m"},
        {"\x1f", "\\u001f"},
        {"\x7f", "\\u007f"},
        {" ~/<>&'", " ~/<>&'"},
        {"\xc3\xa9\xe2\x80\x94\xf0\x9f\x98\x80", "\xc3\xa9\xe2\x80\x94\xf0\x9f\x98\x80"},
        {"\xc2\x80\xc2\x9f", "\xc2\x80\xc2\x9f"},  // C1 controls are not escaped
        {"\xef\xbf\xbe", "\xef\xbf\xbe"},
        {"a\xff"
         "b",
         "a" + REPLACEMENT + "b"},
        {"\xe2\x80", REPLACEMENT},
        {"\xc3\"", REPLACEMENT + "\\\""},
        {"x\xed\xa0\x80\n", "x" + REPLACEMENT + REPLACEMENT + REPLACEMENT + "\\n"},
    };
    for (const auto& c : cases) {
        // PrintToString shows control characters and invalid bytes as escapes, so a failing row
        // can be read in the test log.
        EXPECT_EQ(json_escape(c.input), c.expected) << testing::PrintToString(c.input);
    }
}

// The escape of each byte below 0x20, by its value.
constexpr std::array<std::string_view, 32> JSON_CONTROL_ESCAPES = {
    "\\u0000", "\\u0001", "\\u0002", "\\u0003", "\\u0004", "\\u0005", "\\u0006", "\\u0007",
    "\\b",     "\\t",     "\\n",     "\\u000b", "\\f",     "\\r",     "\\u000e", "\\u000f",
    "\\u0010", "\\u0011", "\\u0012", "\\u0013", "\\u0014", "\\u0015", "\\u0016", "\\u0017",
    "\\u0018", "\\u0019", "\\u001a", "\\u001b", "\\u001c", "\\u001d", "\\u001e", "\\u001f",
};

TEST(JsonEscape, EveryByteBelowSpaceIsEscaped) {
    // The index is the byte's value, so the table's order matters. Building the string from a
    // count and a character makes byte 0 a string of length one, not an empty one.
    for (std::size_t byte = 0; byte < JSON_CONTROL_ESCAPES.size(); ++byte) {
        EXPECT_EQ(json_escape(std::string(1, static_cast<char>(byte))), JSON_CONTROL_ESCAPES[byte])
            << byte;
    }
}

TEST(XmlEscapeAttribute, EscapesMarkupWhitespaceAndForbiddenCharacters) {
    const std::vector<Case> cases = {
        {"", ""},
        {"github_ingest_tests_computes_new_changed_and_removed_recipients",
         "github_ingest_tests_computes_new_changed_and_removed_recipients"},
        {"a::b::c", "a::b::c"},
        {"x & y", "x &amp; y"},
        {"<tag>", "&lt;tag&gt;"},
        {"say \"hi\"", "say &quot;hi&quot;"},
        {"it's", "it's"},
        {"a\nb", "a&#xA;b"},
        {"a\r\nb", "a&#xD;&#xA;b"},
        {"a\tb", "a&#x9;b"},
        {"\x1b[0m", "\\u001b[0m"},
        {std::string("\0", 1), "\\u0000"},
        {"\x01\x08\x0b\x0c\x0e\x1f", "\\u0001\\u0008\\u000b\\u000c\\u000e\\u001f"},
        {"\x7f", "\x7f"},  // allowed by XML 1.0
        {"\xef\xbf\xbe|\xef\xbf\xbf", "\\ufffe|\\uffff"},
        {"\xef\xbf\xbd", "\xef\xbf\xbd"},  // U+FFFD is allowed
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"bad\xff", "bad" + REPLACEMENT},
        {"\\u001b", "\\u001b"},
        {"&amp;", "&amp;amp;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xml_escape_attribute(c.input), c.expected) << testing::PrintToString(c.input);
    }
}

TEST(XmlEscapeText, EscapesMarkupAndForbiddenCharactersAndKeepsLineBreaks) {
    // Quotes, tabs and line feeds may stand raw between tags, but a carriage return becomes &#xD;,
    // since a parser would turn a raw \r\n into a single \n. The `>` is escaped as well, so that
    // ]]> cannot appear in text, where XML does not allow it.
    const std::vector<Case> cases = {
        {"", ""},
        {"thread 'a' panicked at a.cpp:1:2:\nit broke\n",
         "thread 'a' panicked at a.cpp:1:2:\nit broke\n"},
        {"x & y", "x &amp; y"},
        {"<tag> ]]> <?x?>", "&lt;tag&gt; ]]&gt; &lt;?x?&gt;"},
        {"say \"hi\" it's", "say \"hi\" it's"},
        {"a\tb", "a\tb"},
        {"a\r\nb\r", "a&#xD;\nb&#xD;"},
        {"\x1b[0m", "\\u001b[0m"},
        {std::string("\0", 1), "\\u0000"},
        {"\x7f", "\x7f"},
        {"\xef\xbf\xbe", "\\ufffe"},
        {"caf\xc3\xa9 \xf0\x9f\x98\x80", "caf\xc3\xa9 \xf0\x9f\x98\x80"},
        {"bad\xff", "bad" + REPLACEMENT},
        {"&amp;", "&amp;amp;"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xml_escape_text(c.input), c.expected) << testing::PrintToString(c.input);
    }
}

TEST(CdataText, SplitsAtLineBreaksAndProtectsMarkup) {
    // Nothing can be escaped inside a CDATA section, so a line break closes it, stands outside as
    // a reference, and a new section opens: `x\n` ends with an empty section. Breaks in a row
    // share one gap, so `a\n\nb` has two references between two sections. The sequence ]]> is
    // divided after ]] and <? after <, each half in its own section, so neither is ever whole
    // within one. Other markup stays as it is.
    const std::vector<Case> cases = {
        {"", "<![CDATA[]]>"},
        {"x", "<![CDATA[x]]>"},
        {"x\n", "<![CDATA[x]]>&#xA;<![CDATA[]]>"},
        {"\nx", "<![CDATA[]]>&#xA;<![CDATA[x]]>"},
        {"\n", "<![CDATA[]]>&#xA;<![CDATA[]]>"},
        {"a\n\nb", "<![CDATA[a]]>&#xA;&#xA;<![CDATA[b]]>"},
        {"a\n\n\nb", "<![CDATA[a]]>&#xA;&#xA;&#xA;<![CDATA[b]]>"},
        {"]]>", "<![CDATA[]]]]><![CDATA[>]]>"},
        {"a]]>b", "<![CDATA[a]]]]><![CDATA[>b]]>"},
        {"x]]>", "<![CDATA[x]]]]><![CDATA[>]]>"},
        {"]]>]]>", "<![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]>"},
        {"<?", "<![CDATA[<]]><![CDATA[?]]>"},
        {"<?xml?>", "<![CDATA[<]]><![CDATA[?xml?>]]>"},
        {"end <?", "<![CDATA[end <]]><![CDATA[?]]>"},
        {"<b>&amp;\"'", "<![CDATA[<b>&amp;\"']]>"},
        {"tab\tcr\r", "<![CDATA[tab\tcr]]>&#xD;<![CDATA[]]>"},
        {"a\r\nb", "<![CDATA[a]]>&#xD;&#xA;<![CDATA[b]]>"},
        // Output that holds the section opener itself keeps it.
        {"<![CDATA[\nx", "<![CDATA[<![CDATA[]]>&#xA;<![CDATA[x]]>"},
        {"a\n<![CDATA[\r", "<![CDATA[a]]>&#xA;<![CDATA[<![CDATA[]]>&#xD;<![CDATA[]]>"},
        {"\x1b[31mred\x1b[0m", "<![CDATA[\\u001b[31mred\\u001b[0m]]>"},
        {std::string("\0", 1), "<![CDATA[\\u0000]]>"},
        {"\x7f", "<![CDATA[\x7f]]>"},
        {"\xef\xbf\xbf", "<![CDATA[\\uffff]]>"},
        {"bad\xc3\n", "<![CDATA[bad" + REPLACEMENT + "]]>&#xA;<![CDATA[]]>"},
        {"\nthread 'x' panicked\n",
         "<![CDATA[]]>&#xA;<![CDATA[thread 'x' panicked]]>&#xA;<![CDATA[]]>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(cdata_text(c.input), c.expected) << testing::PrintToString(c.input);
    }
}

}  // namespace
}  // namespace test_runner
