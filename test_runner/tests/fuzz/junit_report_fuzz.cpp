// Fuzzes the JUnit report: a run of tests whose names, outputs and failure
// messages are any bytes gives one line that libxml2 reads as a well-formed
// document of the prescribed shape, and every text comes back from it as the
// lossy UTF-8 decoding of the bytes, with the characters XML 1.0 forbids
// written as \uXXXX.
//
// A parser normalises every raw carriage return of the document to a line
// feed (XML 1.0, end-of-line handling), so the writer carries CR as a character
// reference both in attribute values and in captured output: every text must
// come back with its CRs.
//
// Input: a flags byte (bit 0 show output), then up to MAX_TESTS tests
// separated by 0x1E. A test is a byte (bits 0-2 the result kind modulo 5, bits
// 3-4 the test type) followed by NUL-separated name, output and message.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/sinks.hpp"
#include "core/utf8_lossy.hpp"
#include "fuzz_check.hpp"
#include "report/junit_format_writer.hpp"
#include "white_space_oracle.hpp"

namespace test_runner {
namespace {

// Drives JunitFormatWriter with a run built from the fuzz bytes, parses what reached the
// MemorySink with libxml2, and compares the tree with expectations computed from the same run.
// decode builds the FuzzCase; check_run calls the writer in the order run start, start and result
// of each test, run finish, then walks the parsed suite and leaves each test case element to
// check_test_case. The expected texts come from xml_text and expected_names, not from the writer.
// A description of the whole input travels through the checks as context, so a failure prints the
// run that caused it.
constexpr std::size_t MAX_TESTS = 16;

// Indexed by input bits, so a changed order changes what saved inputs mean. Kinds 5, 6 and 7 wrap
// round to the first three entries.
constexpr std::array<TestStatus, 5> STATUSES = {
    TestStatus::ok, TestStatus::failed, TestStatus::failed_with_message, TestStatus::ignored,
    TestStatus::time_limit_exceeded};
// Four entries for a two-bit index, hence no modulo in decode; a fifth type would need a wider
// mask there.
constexpr std::array<TestType, 4> TYPES = {TestType::unit, TestType::integration,
                                           TestType::documentation, TestType::unknown};

struct FuzzTest {
    TestStatus status = TestStatus::ok;
    TestType type = TestType::unknown;
    std::string name;
    std::string output;
    std::string message;
};

struct FuzzCase {
    bool show_output = false;
    std::vector<FuzzTest> tests;
};

FuzzCase decode(std::string_view data) {
    FuzzCase input;
    if (data.empty())
        return input;
    input.show_output = (static_cast<unsigned char>(data.front()) & 1U) != 0;
    data.remove_prefix(1);
    // Input beyond the sixteenth test is dropped. A separator at the end adds no test, but two in
    // a row do: "A", 0x1E, 0x1E, "B" gives three, the middle one with the default status and type
    // and empty texts.
    while (!data.empty() && input.tests.size() < MAX_TESTS) {
        const std::size_t end = data.find('\x1e');
        std::string_view text = data.substr(0, end);
        data = end == std::string_view::npos ? std::string_view{} : data.substr(end + 1);
        FuzzTest test;
        if (!text.empty()) {
            // For example 0x0b has low bits 3, an ignored test, and type bits 1, an integration
            // test.
            const auto kind = static_cast<unsigned char>(text.front());
            test.status = STATUSES[(kind & 0x7U) % STATUSES.size()];
            test.type = TYPES[(kind >> 3) & 0x3U];
            text.remove_prefix(1);
        }
        // The order of the fields is part of the input format. Missing fields stay empty, and
        // whatever follows a third NUL is ignored. As both separators are cut out, no field ever
        // holds a NUL or 0x1E.
        for (std::string* field : {&test.name, &test.output, &test.message}) {
            const std::size_t nul = text.find('\0');
            *field = std::string(text.substr(0, nul));
            text = nul == std::string_view::npos ? std::string_view{} : text.substr(nul + 1);
        }
        input.tests.push_back(std::move(test));
    }
    return input;
}

// The text as the document must give it back: decoded lossily, with the
// characters XML 1.0 forbids (C0 controls but tab, LF and CR; U+FFFE; U+FFFF)
// as "\u" and four lowercase hex digits.
std::string xml_text(std::string_view bytes) {
    static constexpr char HEX[] = "0123456789abcdef";
    const auto u_escape = [](unsigned code) {
        std::string escape = "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            escape += HEX[(code >> shift) & 0xfU];
        return escape;
    };
    // Decoding comes first, so the loop sees valid UTF-8 only and the three-byte comparisons below
    // cannot match in the middle of another character.
    const std::string decoded = decode_utf8_lossy(bytes);
    std::string out;
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const auto byte = static_cast<unsigned char>(decoded[i]);
        const std::string_view rest = std::string_view(decoded).substr(i);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') {
            out += u_escape(byte);
        } else if (rest.starts_with("\xef\xbf\xbe") || rest.starts_with("\xef\xbf\xbf")) {
            out += u_escape(rest[2] == '\xbe' ? 0xfffeU : 0xffffU);
            // Two steps here and one by the loop pass the three bytes of the character.
            i += 2;
        } else {
            out += decoded[i];
        }
    }
    return out;
}

// Element content is held to the same mapping as attribute values: an output of "]]>" must come
// back as exactly these three characters.
std::string cdata_expected(std::string_view bytes) {
    return xml_text(bytes);
}

struct CaseNames {
    std::string class_name;
    std::string test_name;
};

// Splits the raw name first and maps each part with xml_text afterwards. Names that fit no rule of
// their type end up whole under a fixed class name.
CaseNames expected_names(std::string_view name, TestType type) {
    switch (type) {
        case TestType::integration:
            return {"integration", xml_text(name)};
        case TestType::unit: {
            // The last separator counts: "a::b::c" gives class "a::b" and test "c".
            const std::size_t last = name.rfind("::");
            if (last == std::string_view::npos)
                return {"crate", xml_text(name)};
            return {xml_text(name.substr(0, last)), xml_text(name.substr(last + 2))};
        }
        case TestType::documentation: {
            const std::size_t at = name.find(" - ");
            // Exactly one " - " is required. "lib.rs - add" splits into "lib.rs" and "add", while
            // "a - b - c" leaves the switch and is reported whole under "unknown".
            if (at == std::string_view::npos || name.find(" - ", at + 3) != std::string_view::npos)
                break;
            return {xml_text(fuzz::trim_white_space(name.substr(0, at))),
                    xml_text(fuzz::trim_white_space(name.substr(at + 3)))};
        }
        case TestType::unknown:
            break;
    }
    return {"unknown", xml_text(name)};
}

// libxml2 strings and documents need different release functions; the overloads let one deleter
// serve both kinds of unique_ptr.
struct XmlFree {
    void operator()(xmlChar* text) const { xmlFree(text); }
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

const xmlChar* xml_name(const char* name) {
    return reinterpret_cast<const xmlChar*>(name);
}

std::string as_text(const xmlChar* text) {
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

// Tells an absent attribute (nullopt) from an empty one (an empty string), which check_attribute
// relies on. xmlGetProp returns an allocated copy, so the caller has to free it.
std::optional<std::string> attribute(xmlNode* node, const char* name) {
    if (xmlHasProp(node, xml_name(name)) == nullptr)
        return std::nullopt;
    const std::unique_ptr<xmlChar, XmlFree> value(xmlGetProp(node, xml_name(name)));
    return as_text(value.get());
}

// xmlNodeGetContent joins the text and CDATA children into one new string, so output that is
// spread over several sections is still compared as a whole.
std::string content(xmlNode* node) {
    const std::unique_ptr<xmlChar, XmlFree> text(xmlNodeGetContent(node));
    return as_text(text.get());
}

// The element children; any other child (text, comment, ...) is a fault.
std::vector<xmlNode*> element_children(xmlNode* node, const std::string& context) {
    std::vector<xmlNode*> children;
    // The document is parsed without dropping blanks, so even white space between two elements
    // shows up as a text node and fails the check.
    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
        FUZZ_CHECK(child->type == XML_ELEMENT_NODE,
                   context + "\nnon-element child of " + as_text(node->name));
        children.push_back(child);
    }
    return children;
}

void check_element(xmlNode* node, const char* name, const std::string& context) {
    FUZZ_CHECK(as_text(node->name) == name,
               context + "\nelement " + as_text(node->name) + " where " + name + " belongs");
}

// An expected value of nullopt demands that the attribute is absent; an empty value does not
// satisfy it.
void check_attribute(xmlNode* node, const char* name, const std::optional<std::string>& expected,
                     const std::string& context) {
    const std::optional<std::string> value = attribute(node, name);
    FUZZ_CHECK(value == expected, context + "\n" + as_text(node->name) + " " + name + "=" +
                                      (value ? fuzz::visible(*value) : "(none)") + ", expected " +
                                      (expected ? fuzz::visible(*expected) : "(none)"));
}

// Must not be called for an ignored test, which would be taken for a failure here; check_run skips
// those.
void check_test_case(xmlNode* node, const FuzzTest& test, bool show_output,
                     const std::string& context) {
    check_element(node, "testcase", context);
    const CaseNames names = expected_names(test.name, test.type);
    check_attribute(node, "classname", names.class_name, context);
    check_attribute(node, "name", names.test_name, context);
    // check_run passes no execution time with its results, so the time is "0" throughout.
    check_attribute(node, "time", "0", context);

    std::vector<xmlNode*> children = element_children(node, context);
    // Index of the next child to account for. It fixes the order, failure before system-out, and
    // lets the last check refuse leftovers.
    std::size_t next = 0;
    if (test.status != TestStatus::ok) {
        FUZZ_CHECK(next < children.size(), context + "\nno failure element");
        check_element(children[next], "failure", context);
        const bool timeout = test.status == TestStatus::time_limit_exceeded;
        check_attribute(children[next], "type", timeout ? "timeout" : "assert", context);
        // A plain failure or a timeout must have no message attribute at all, while a failure with
        // an empty message must still carry an empty one.
        check_attribute(children[next], "message",
                        test.status == TestStatus::failed_with_message
                            ? std::optional<std::string>(xml_text(test.message))
                            : std::nullopt,
                        context);
        ++next;
    }
    // Failed tests show their output regardless of the setting, passed tests only with
    // show_output. A timed-out test has no system-out even when it produced output.
    const bool output_shown =
        !test.output.empty() &&
        (test.status == TestStatus::failed || test.status == TestStatus::failed_with_message ||
         (test.status == TestStatus::ok && show_output));
    if (output_shown) {
        FUZZ_CHECK(next < children.size(), context + "\nno system-out element");
        check_element(children[next], "system-out", context);
        const std::string text = content(children[next]);
        FUZZ_CHECK(text == cdata_expected(test.output),
                   context + "\nsystem-out " + fuzz::visible(text) + "\nexpected " +
                       fuzz::visible(cdata_expected(test.output)));
        ++next;
    }
    FUZZ_CHECK(next == children.size(), context + "\nunexpected children of a test case");
}

std::string describe(const FuzzCase& input) {
    std::string text = input.show_output ? "show output" : "output hidden";
    for (const FuzzTest& test : input.tests) {
        text += "\ntest " + std::to_string(static_cast<int>(test.status)) + "/" +
                std::to_string(static_cast<int>(test.type)) + " " + fuzz::visible(test.name) +
                " output " + fuzz::visible(test.output) + " message " + fuzz::visible(test.message);
    }
    return text;
}

void check_run(const FuzzCase& input) {
    const std::string context = describe(input);
    std::vector<TestDescriptor> descriptors;
    RunTally tally;
    tally.show_output = input.show_output;
    // Descriptors keep the index of their test, which the loop over the results uses. A timeout
    // counts as failed, so the three counts add up to the total.
    for (const FuzzTest& test : input.tests) {
        descriptors.push_back({.name = test.name, .test_type = test.type});
        ++tally.total;
        if (test.status == TestStatus::ok)
            ++tally.passed;
        else if (test.status == TestStatus::ignored)
            ++tally.ignored;
        else
            ++tally.failed;
    }

    MemorySink sink;
    JunitFormatWriter writer(sink);
    FUZZ_CHECK(writer.on_run_start(tally.total, std::nullopt).has_value(), context);
    // Handed over with each result but never updated: the final counts and the show_output setting
    // reach the writer only through the tally given to on_run_finish.
    RunTally so_far;
    for (std::size_t i = 0; i < input.tests.size(); ++i) {
        const FuzzTest& test = input.tests[i];
        // The message from the input is used for this one status and dropped for the others, in
        // line with what check_test_case expects.
        const TestResult result{test.status, test.status == TestStatus::failed_with_message
                                                 ? test.message
                                                 : std::string()};
        FUZZ_CHECK(writer.on_test_start(descriptors[i]).has_value(), context);
        FUZZ_CHECK(
            writer.on_test_result({descriptors[i], result, std::nullopt, test.output}, so_far)
                .has_value(),
            context);
    }
    // The verdict is true when nothing failed, so a run without tests, or with ignored ones only,
    // succeeds.
    const IoResult<bool> verdict = writer.on_run_finish(tally);
    FUZZ_CHECK(verdict.has_value() && *verdict == (tally.failed == 0), context);

    const std::string& document = sink.text();
    // The first line feed has to be the last byte, so a line feed within a name, message or output
    // may not appear raw in the document.
    FUZZ_CHECK(document.find('\n') == document.size() - 1,
               context + "\nnot one line: " + fuzz::visible(document));
    // Without the recover option a malformed document gives null instead of a repaired tree. The
    // other options keep the parser off the network and silent, and the file name is only a label
    // for its messages.
    const std::unique_ptr<xmlDoc, XmlFree> doc(
        xmlReadMemory(document.data(), static_cast<int>(document.size()), "junit.xml", nullptr,
                      XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (doc == nullptr) {
        const xmlError* error = xmlGetLastError();
        fuzz::check_failed("well-formed document",
                           context + "\n" + (error ? as_text(xml_name(error->message)) : "") +
                               fuzz::visible(document),
                           __FILE__, __LINE__);
    }

    // The nodes below belong to doc and are valid only while it lives, so they are held as plain
    // pointers and never freed one by one.
    xmlNode* root = xmlDocGetRootElement(doc.get());
    FUZZ_CHECK(root != nullptr, context);
    check_element(root, "testsuites", context);
    const std::vector<xmlNode*> suites = element_children(root, context);
    FUZZ_CHECK(suites.size() == 1, context + "\nnot one test suite");
    xmlNode* suite = suites[0];
    check_element(suite, "testsuite", context);
    for (const auto& [name, value] : {std::pair{"name", "test"}, std::pair{"package", "test"},
                                      std::pair{"id", "0"}, std::pair{"errors", "0"}}) {
        check_attribute(suite, name, std::string(value), context);
    }
    // Ignored tests are counted in "tests" and "skipped" but get no test case element: three tests
    // with one ignored give tests="3", skipped="1" and two elements.
    check_attribute(suite, "failures", std::to_string(tally.failed), context);
    check_attribute(suite, "tests", std::to_string(tally.total), context);
    check_attribute(suite, "skipped", std::to_string(tally.ignored), context);

    const std::vector<xmlNode*> children = element_children(suite, context);
    // Counts only tests that are not ignored, so it can lag behind the position in input.tests;
    // the elements must follow the input order.
    std::size_t next = 0;
    for (const FuzzTest& test : input.tests) {
        if (test.status == TestStatus::ignored)
            continue;
        FUZZ_CHECK(next < children.size(), context + "\ntoo few test cases");
        check_test_case(children[next], test, input.show_output, context);
        ++next;
    }
    // Exactly two elements must follow the test cases. This also makes the two accesses below stay
    // within the vector.
    FUZZ_CHECK(children.size() == next + 2, context + "\nsuite children");
    check_element(children[next], "system-out", context);
    check_element(children[next + 1], "system-err", context);
    for (xmlNode* empty : {children[next], children[next + 1]})
        FUZZ_CHECK(empty->children == nullptr, context + "\nsuite output not empty");
}

}  // namespace
}  // namespace test_runner

// libFuzzer calls this once before the first input, so the parser's global state is set up before
// any document is read.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    xmlInitParser();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace test_runner;
    // unsigned char may alias any object, so viewing the bytes as chars is sound.
    check_run(decode(std::string_view(reinterpret_cast<const char*>(data), size)));
    // Failures are reported by aborting inside the checks, never by the return value. An empty
    // input is checked too, as a run without tests.
    return 0;
}
