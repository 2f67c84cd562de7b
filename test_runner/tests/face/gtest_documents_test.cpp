// The listing and result documents, XML and JSON, on one small run: whole
// texts, so that every field the tools read is checked.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "face/gtest_json_document.hpp"
#include "face/gtest_text_listing.hpp"
#include "face/gtest_xml_document.hpp"

namespace test_runner {
namespace {

using std::chrono::milliseconds;

// One run shared by the document tests, with a passed, a failed, a skipped and a disabled test in
// two suites. GoogleTest builds a new fixture for each test, so a test may change its members
// without touching the others.
class SmallRun : public ::testing::Test {
protected:
    SmallRun() {
        // The second count is 2024-05-01T09:30:00 UTC. The extra 125 ms tell the two timestamp
        // forms apart: the XML one keeps them, the JSON one drops them.
        const auto at = std::chrono::system_clock::time_point(std::chrono::seconds(1714555800)) +
                        milliseconds(125);
        // Each case points into the fixture's own tests array, so the descriptors must stay in
        // place for as long as cases or run are used.
        cases.push_back({&tests[0], {"ini", "parses"}, GtestOutcome::passed, milliseconds(3), at});
        cases.push_back({&tests[1],
                         {"ini", "reads/a_b"},
                         GtestOutcome::failed,
                         milliseconds(1500),
                         at,
                         {{"t/ini.cpp", 14, "assertion failed: \"x\" < 'y' & z"}}});
        // Stands between two ini cases on purpose: grouping must put the later DISABLED_slow back
        // into the ini suite instead of opening a second one. The time is left at zero and the
        // failure list empty, so that "offline" lands in the field for the skip text.
        cases.push_back(
            {&tests[2], {"prog", "skips"}, GtestOutcome::skipped, {}, at, {}, "offline"});
        cases.push_back({&tests[3], {"ini", "DISABLED_slow"}, GtestOutcome::disabled, {}, at});
        // 1503 ms is the sum of the 3 ms and 1500 ms cases, so in the full run the total and the
        // ini suite show the same time.
        run = {group_by_suite(cases), at, milliseconds(1503)};
    }

    // The default initialiser runs before the constructor's body, so the array is already filled
    // when the cases take the addresses of its elements.
    const TestDescriptor tests[4] = {
        {.name = "ini::parses", .source_path = "t/ini.cpp", .start_line = 5},
        {.name = "ini::reads::a b", .source_path = "t/ini.cpp", .start_line = 11},
        {.name = "skips", .source_path = "t/other.cpp", .start_line = 2},
        {.name = "ini::slow", .ignore = true, .source_path = "t/ini.cpp", .start_line = 20},
    };
    std::vector<GtestCase> cases;
    GtestRunRecord run;
};

// Suites come in the order of their first test, and tests keep their order within a suite.
// DISABLED_slow is the fourth case but is listed third, ahead of prog.
TEST_F(SmallRun, SuitesStandWhereTheirFirstTestStands) {
    EXPECT_EQ(gtest_text_listing(run.suites),
              "ini.\n  parses\n  reads/a_b\n  DISABLED_slow\nprog.\n  skips\n");
}

TEST_F(SmallRun, XmlListing) {
    EXPECT_EQ(gtest_xml_listing(run.suites),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<testsuites tests=\"4\" name=\"AllTests\">\n"
              "  <testsuite name=\"ini\" tests=\"3\">\n"
              "    <testcase name=\"parses\" file=\"t/ini.cpp\" line=\"5\" />\n"
              "    <testcase name=\"reads/a_b\" file=\"t/ini.cpp\" line=\"11\" />\n"
              "    <testcase name=\"DISABLED_slow\" file=\"t/ini.cpp\" line=\"20\" />\n"
              "  </testsuite>\n"
              "  <testsuite name=\"prog\" tests=\"1\">\n"
              "    <testcase name=\"skips\" file=\"t/other.cpp\" line=\"2\" />\n"
              "  </testsuite>\n"
              "</testsuites>\n");
}

// Checks counts, times and escaping in one text. In an attribute a line break becomes &#xA; and a
// double quote becomes &quot;, while in element text both stay as they are; '<' and '&' are
// escaped in both places. The skipped count appears on the suites but not on the root element.
TEST_F(SmallRun, XmlResults) {
    // The hour depends on the time zone of the machine, so the stamp is taken from the function
    // itself and pasted into the expected text. The two checks below pin down only what no zone
    // changes.
    const std::string stamp = gtest_local_timestamp(run.started);
    // 23 characters are a date of 10, the 'T', a time of 8 and ".125" of 4.
    EXPECT_EQ(stamp.size(), 23U);
    EXPECT_TRUE(stamp.ends_with(":00.125")) << stamp;
    const std::string ts = "timestamp=\"" + stamp + "\"";
    EXPECT_EQ(
        gtest_xml_results(run),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<testsuites tests=\"4\" failures=\"1\" disabled=\"1\" errors=\"0\" time=\"1.503\" " +
            ts +
            " name=\"AllTests\">\n"
            "  <testsuite name=\"ini\" tests=\"3\" failures=\"1\" disabled=\"1\" skipped=\"0\" "
            "errors=\"0\" time=\"1.503\" " +
            ts +
            ">\n"
            "    <testcase name=\"parses\" file=\"t/ini.cpp\" line=\"5\" status=\"run\" "
            "result=\"completed\" time=\"0.003\" " +
            ts +
            " classname=\"ini\" />\n"
            "    <testcase name=\"reads/a_b\" file=\"t/ini.cpp\" line=\"11\" status=\"run\" "
            "result=\"completed\" time=\"1.5\" " +
            ts +
            " classname=\"ini\">\n"
            "      <failure message=\"t/ini.cpp:14&#xA;assertion failed: &quot;x&quot; &lt; 'y' "
            "&amp; z\" type=\"\">t/ini.cpp:14\nassertion failed: \"x\" &lt; 'y' &amp; "
            "z</failure>\n"
            "    </testcase>\n"
            "    <testcase name=\"DISABLED_slow\" file=\"t/ini.cpp\" line=\"20\" status=\"notrun\" "
            "result=\"suppressed\" time=\"0\" " +
            ts +
            " classname=\"ini\" />\n"
            "  </testsuite>\n"
            "  <testsuite name=\"prog\" tests=\"1\" failures=\"0\" disabled=\"0\" skipped=\"1\" "
            "errors=\"0\" time=\"0\" " +
            ts +
            ">\n"
            "    <testcase name=\"skips\" file=\"t/other.cpp\" line=\"2\" status=\"run\" "
            "result=\"skipped\" time=\"0\" " +
            ts +
            " classname=\"prog\">\n"
            "      <skipped "
            "message=\"t/other.cpp:2&#xA;offline\">t/other.cpp:2\noffline</skipped>\n"
            "    </testcase>\n"
            "  </testsuite>\n"
            "</testsuites>\n");
}

TEST_F(SmallRun, JsonListingAndResults) {
    EXPECT_EQ(gtest_utc_timestamp(run.started), "2024-05-01T09:30:00Z");
    // Leaving out the first suite makes the total "tests": 1, which shows that the listing counts
    // the suites it is handed and not the whole run.
    EXPECT_EQ(gtest_json_listing(std::span(run.suites).subspan(1)),
              "{\n"
              "  \"tests\": 1,\n"
              "  \"name\": \"AllTests\",\n"
              "  \"testsuites\": [\n"
              "    {\n"
              "      \"name\": \"prog\",\n"
              "      \"tests\": 1,\n"
              "      \"testsuite\": [\n"
              "        {\n"
              "          \"name\": \"skips\",\n"
              "          \"file\": \"t/other.cpp\",\n"
              "          \"line\": 2\n"
              "        }\n"
              "      ]\n"
              "    }\n"
              "  ]\n"
              "}\n");
    GtestRunRecord failed_only = run;
    // Replaces the suites but leaves the run's own time alone. The root therefore still says
    // 1.503s, while the suite, whose time is added up from its cases, says 1.5s. The counts follow
    // the cases too, so disabled drops to 0.
    failed_only.suites = {{"ini", {cases[1]}}};
    EXPECT_EQ(
        gtest_json_results(failed_only),
        "{\n"
        "  \"tests\": 1,\n"
        "  \"failures\": 1,\n"
        "  \"disabled\": 0,\n"
        "  \"errors\": 0,\n"
        "  \"timestamp\": \"2024-05-01T09:30:00Z\",\n"
        "  \"time\": \"1.503s\",\n"
        "  \"name\": \"AllTests\",\n"
        "  \"testsuites\": [\n"
        "    {\n"
        "      \"name\": \"ini\",\n"
        "      \"tests\": 1,\n"
        "      \"failures\": 1,\n"
        "      \"disabled\": 0,\n"
        "      \"skipped\": 0,\n"
        "      \"errors\": 0,\n"
        "      \"timestamp\": \"2024-05-01T09:30:00Z\",\n"
        "      \"time\": \"1.5s\",\n"
        "      \"testsuite\": [\n"
        "        {\n"
        "          \"name\": \"reads/a_b\",\n"
        "          \"file\": \"t/ini.cpp\",\n"
        "          \"line\": 11,\n"
        "          \"status\": \"RUN\",\n"
        "          \"result\": \"COMPLETED\",\n"
        "          \"timestamp\": \"2024-05-01T09:30:00Z\",\n"
        "          \"time\": \"1.5s\",\n"
        "          \"classname\": \"ini\",\n"
        "          \"failures\": [\n"
        "            {\n"
        "              \"failure\": \"t/ini.cpp:14\\nassertion failed: \\\"x\\\" < 'y' & z\",\n"
        "              \"type\": \"\"\n"
        "            }\n"
        "          ]\n"
        "        }\n"
        "      ]\n"
        "    }\n"
        "  ]\n"
        "}\n");
}

// Fractions end at the last digit that is not zero, and the point goes away with them: 1500 ms
// gives "1.5" and 2000 ms gives "2". Anything below a millisecond is cut off and not rounded, so
// 999 microseconds give "0".
TEST(GtestSeconds, MillisecondsWithoutTrailingZeros) {
    EXPECT_EQ(gtest_seconds(milliseconds(0)), "0");
    EXPECT_EQ(gtest_seconds(milliseconds(12)), "0.012");
    EXPECT_EQ(gtest_seconds(milliseconds(1500)), "1.5");
    EXPECT_EQ(gtest_seconds(milliseconds(2000)), "2");
    EXPECT_EQ(gtest_seconds(std::chrono::microseconds(999)), "0");
}

}  // namespace
}  // namespace test_runner
