// The log file of --logfile: its line texts and the file it goes to.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/io.hpp"
#include "report/report_writer.hpp"

namespace test_runner {

// A file the sink opened itself: writes go straight to it (no buffer, so flush
// has nothing to do), and the destructor closes it.
class LogFileSink final : public OutputSink {
public:
    explicit LogFileSink(int fd) : fd_(fd) {}
    ~LogFileSink() override;

    IoStatus write(std::string_view bytes) override;
    IoStatus flush() override { return {}; }

private:
    int fd_;
};

// Creates the file, or empties it when it exists (mode 0666 less the umask).
IoResult<std::unique_ptr<OutputSink>> create_log_file(const std::string& path);

// A result's line: "ok", "failed", "failed: MSG", "ignored", "ignored: MSG" or
// "failed (time limit exceeded)", then " ", the name, " <0.012s>" when there is
// an execution time, and "\n". Nothing is escaped.
void append_result_log_line(std::string& out, const TestDescriptor& desc, const TestResult& result,
                            std::optional<Duration> exec_time);

// A listed entry's line: the kind word, " ", the name, "\n".
void append_listed_log_line(std::string& out, const TestDescriptor& desc, std::string_view kind);

}  // namespace test_runner
