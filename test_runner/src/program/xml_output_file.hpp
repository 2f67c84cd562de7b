// The JUnit document for CI that a test driver asks for with XML_OUTPUT_FILE:
// the file and the writer of its document, made in one call so that whoever
// reports a run writes the same document.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/environment.hpp"
#include "core/io.hpp"
#include "report/buffered_file_sink.hpp"
#include "report/ci_junit_document.hpp"

namespace test_runner {

class XmlOutputFile {
public:
    XmlOutputFile(std::unique_ptr<BufferedFileSink> file, std::string program_name)
        : file_(std::move(file)), writer_(*file_, std::move(program_name)) {}

    // Fed the run's events besides the console's writer; it writes the
    // document when the run finishes.
    ReportWriter& writer() { return writer_; }
    // Puts the written document in place. Until then the path holds nothing.
    IoStatus close() { return file_->close(); }

private:
    std::unique_ptr<BufferedFileSink> file_;
    CiJunitDocument writer_;
};

// The file at the path that XML_OUTPUT_FILE names, ready for the run's
// document; null when the setting is not set. program_path is argv[0], whose
// base name names the document's suite. Errors name the file.
IoResult<std::unique_ptr<XmlOutputFile>> open_xml_output_file(const Environment& env,
                                                              std::string_view program_path);

// The base name of a program's path ("word_count_tests" for
// "build/word_count_tests"); "test" for an empty one.
std::string program_name_of(std::string_view program_path);

}  // namespace test_runner
