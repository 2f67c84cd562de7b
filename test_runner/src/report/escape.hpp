// Escaping of texts for the JSON and JUnit reports.
#pragma once

#include <string>
#include <string_view>

namespace test_runner {

// The text as the inside of a JSON string. Invalid UTF-8 is first replaced by
// U+FFFD, so that any bytes give a valid line; then the quote and the backslash
// get a backslash, 0x08 0x09 0x0A 0x0C 0x0D become \b \t \n \f \r, every other
// byte below 0x20 and 0x7F become \u00xx (lowercase hex), and everything else,
// non-ASCII included, stays as it is.
std::string json_escape(std::string_view text);
// The same, appended to out.
void append_json_escaped(std::string& out, std::string_view text);

// The text as an XML attribute value between double quotes. Invalid UTF-8 is
// replaced by U+FFFD; & < > " become entities, and tab, line feed and carriage
// return become character references so that attribute normalisation keeps
// them. Characters XML 1.0 forbids are written as \u and four lowercase hex
// digits (ESC -> "\u001b").
std::string xml_escape_attribute(std::string_view text);

// The text as XML element content, line breaks kept: invalid UTF-8 replaced
// by U+FFFD; & < > become entities and carriage return a character reference
// (a reader would turn a raw one into a line feed); line feed and tab stay as
// they are; characters XML 1.0 forbids are written as \u and four lowercase
// hex digits, as in attributes.
std::string xml_escape_text(std::string_view text);

// Captured output as JUnit CDATA: decoded as UTF-8 (invalid sequences
// replaced) with forbidden characters written as \u and four hex digits; then
// "]]>" -> "]]]]><![CDATA[>", "<?" -> "<]]><![CDATA[?", each line feed ->
// "]]>&#xA;<![CDATA[", every "<![CDATA[]]>" removed, and last the whole wrapped
// in "<![CDATA[" and "]]>". So "x\n" gives "<![CDATA[x]]>&#xA;<![CDATA[]]>".
std::string cdata_text(std::string_view output);

}  // namespace test_runner
