// The log file of --logfile.
#include "report/log_file.hpp"

#include <unistd.h>

#include "core/sinks.hpp"
#include "report/report_text.hpp"

namespace test_runner {

// Creates the log file, writes to it and builds the lines that go into it. create_log_file opens
// the descriptor and hands it to a sink, which owns it from then on and closes it when destroyed.
// The two line builders do no output: they append to the caller's string, so a caller can reuse
// one buffer and pass each finished line to the sink in a single call.
LogFileSink::~LogFileSink() {
    ::close(fd_);
}

IoStatus LogFileSink::write(std::string_view bytes) {
    return write_all(fd_, bytes);
}

IoResult<std::unique_ptr<OutputSink>> create_log_file(const std::string& path) {
    const IoResult<int> opened = open_for_writing(path, OpenMode::truncate);
    if (!opened)
        return opened.error();
    return std::unique_ptr<OutputSink>(std::make_unique<LogFileSink>(*opened));
}

void append_result_log_line(std::string& out, const TestDescriptor& desc, const TestResult& result,
                            std::optional<Duration> exec_time) {
    switch (result.status) {
        case TestStatus::ok:
            out += "ok";
            break;
        case TestStatus::failed:
            out += "failed";
            break;
        case TestStatus::failed_with_message:
            out += "failed: ";
            // The message goes in as it is, so one that holds line breaks spreads this entry over
            // several lines.
            out += result.message;
            break;
        case TestStatus::ignored:
            out += "ignored";
            if (result.ignore_message) {
                out += ": ";
                out += *result.ignore_message;
            }
            break;
        case TestStatus::time_limit_exceeded:
            out += "failed (time limit exceeded)";
            break;
    }
    out += ' ';
    out += desc.name;
    if (exec_time) {
        out += " <";
        append_test_time(out, *exec_time);
        out += '>';
    }
    out += '\n';
}

void append_listed_log_line(std::string& out, const TestDescriptor& desc, std::string_view kind) {
    out += kind;
    out += ' ';
    out += desc.name;
    out += '\n';
}

}  // namespace test_runner
