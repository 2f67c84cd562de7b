// Checks report text with Python's own JSON and XML parsers, which share no
// code with the writers.
#include "external_parser.hpp"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace test_runner {

namespace {

// A file made by mkstemp, removed again at the end of the scope.
class TempFile {
public:
    // When mkstemp fails, path_ stays empty, which is how a caller learns of it and why the
    // destructor then removes nothing.
    TempFile() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "report_check_XXXXXX").string();
        const int fd = ::mkstemp(pattern.data());
        if (fd >= 0) {
            ::close(fd);
            path_ = pattern;
        }
    }
    // Copies are ruled out because each object removes its file, and two with the same path would
    // both try.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (!path_.empty())
            std::filesystem::remove(path_);
    }

    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Reads the records that PYTHON_EMIT_PRELUDE's emit prints; a malformed
// record ends the list with an entry that names the problem.
std::vector<ParsedField> parse_records(const std::string& text) {
    // A record is a name, `=`, the value's length, `:`, the value and a line break. The counted
    // length lets a value hold any of these characters: in `name=5:a\nb=c\n` the five bytes after
    // the colon are the value, and the next record starts at index 13.
    std::vector<ParsedField> fields;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t equals = text.find('=', i);
        // If no `=` was found, this search starts at npos and finds nothing either, so one test
        // below covers both.
        const std::size_t colon = text.find(':', equals);
        if (equals == std::string::npos || colon == std::string::npos)
            break;
        const std::size_t length = std::stoul(text.substr(equals + 1, colon - equals - 1));
        // The length is compared with the text's size before the byte after the value is read, so
        // a record cut short ends the loop.
        if (colon + 1 + length >= text.size() || text[colon + 1 + length] != '\n')
            break;
        fields.emplace_back(text.substr(i, equals - i), text.substr(colon + 1, length));
        i = colon + 1 + length + 1;
    }
    // Either break leaves i at the start of the bad record, and everything from there on becomes
    // one entry.
    if (i < text.size())
        fields.emplace_back("<malformed record>", text.substr(i));
    return fields;
}

std::string read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

}  // namespace

PythonCheck run_python_parser(std::string_view script, std::string_view document) {
    // The three files are removed on every return, so all results must be copied into check before
    // that.
    const TempFile input;
    const TempFile output;
    const TempFile errors;
    PythonCheck check;
    if (input.path().empty() || output.path().empty() || errors.path().empty()) {
        check.errors = "cannot make a temporary file";
        return check;
    }
    {
        // The inner scope closes the stream, and with it flushes the document, before Python opens
        // the file.
        std::ofstream file(input.path(), std::ios::binary);
        file.write(document.data(), static_cast<std::streamsize>(document.size()));
        if (!file) {
            check.errors = "cannot write " + input.path();
            return check;
        }
    }
    // The script stands between single quotes for the shell and so must not contain one. The
    // document's path is its first argument.
    const std::string command = std::string("'") + TEST_RUNNER_PYTHON + "' -c '" +
                                std::string(script) + "' " + input.path() + " >" + output.path() +
                                " 2>" + errors.path();
    // Only an exit status of 0 counts as passed. Output and errors are read in either case, so a
    // failed check still carries the parser's message.
    check.passed = std::system(command.c_str()) == 0;
    check.fields = parse_records(read_file(output.path()));
    check.errors = read_file(errors.path());
    return check;
}

}  // namespace test_runner
