// The JUnit document for CI that XML_OUTPUT_FILE asks for: its suite's name,
// and the file and writer made from the setting.
#include "program/xml_output_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "temp_folder.hpp"

namespace test_runner {
namespace {

// Follows a run's report from settings to finished document. program_name_of keeps what follows
// the last slash and falls back to "test" when that is empty; open_xml_output_file hands back an
// object whose writer takes the run's events in the order start, result, finish, before close().
// Settings come from a MapEnvironment, so the process environment stays unchanged.
TEST(ProgramNameOf, TheBaseNameOfThePath) {
    EXPECT_EQ(program_name_of("word_count_tests"), "word_count_tests");
    EXPECT_EQ(program_name_of("./build/word_count_tests"), "word_count_tests");
    EXPECT_EQ(program_name_of("/usr/bin/x"), "x");
    EXPECT_EQ(program_name_of("dir/"), "test");
    EXPECT_EQ(program_name_of(""), "test");
}

using OpenXmlOutputFile = TempFolderTest;

TEST_F(OpenXmlOutputFile, NothingWithoutTheSetting) {
    MapEnvironment env;
    const auto none = open_xml_output_file(env, "prog");
    // An unset setting is a success that holds a null pointer, so callers check for an error first
    // and for null second.
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none.value(), nullptr);
}

TEST_F(OpenXmlOutputFile, TheDocumentOfARunAppearsAtClose) {
    MapEnvironment env;
    env.set("XML_OUTPUT_FILE", path("test.xml"));
    // The folder part must be dropped: "build/prog" shows up below as "prog", both as suite name
    // and as classname.
    auto opened = open_xml_output_file(env, "build/prog");
    ASSERT_TRUE(opened.has_value()) << opened.error().describe();
    XmlOutputFile& xml = *opened.value();
    RunTally tally;
    ASSERT_TRUE(xml.writer().on_run_start(1, std::nullopt).has_value());
    ASSERT_TRUE(xml.writer()
                    .on_test_result({{.name = "passes"}, TestResult::ok(), std::nullopt, ""}, tally)
                    .has_value());
    ASSERT_TRUE(xml.writer().on_run_finish(tally).has_value());
    // Finishing the run is not enough for the document to appear under its final path; that takes
    // close().
    EXPECT_FALSE(exists(path("test.xml")));
    ASSERT_TRUE(xml.close().has_value());
    std::ifstream in(path("test.xml"));
    const std::string document{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(document.find("<testsuite name=\"prog\" tests=\"1\""), std::string::npos) << document;
    EXPECT_NE(document.find("<testcase classname=\"prog\" name=\"passes\" time=\"0.000\"/>"),
              std::string::npos)
        << document;
}

TEST_F(OpenXmlOutputFile, AnUnwritablePathIsAnErrorThatNamesIt) {
    MapEnvironment env;
    env.set("XML_OUTPUT_FILE", path("missing/test.xml"));
    const auto opened = open_xml_output_file(env, "prog");
    // The parent folder is missing, so the failure surfaces on opening, before any result is
    // written.
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error().describe(), "cannot create `" + path("missing/test.xml") +
                                             "`: No such file or directory (os error 2)");
}

}  // namespace
}  // namespace test_runner
