// Checks report text with Python's own JSON and XML parsers, which share no
// code with the writers.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_runner {

// A key and a text value that a checking script printed.
using ParsedField = std::pair<std::string, std::string>;

// What a checking script gave back.
struct PythonCheck {
    bool passed = false;              // the script ended with status 0
    std::vector<ParsedField> fields;  // the records it printed
    std::string errors;               // what it wrote to standard error
};

// Writes the document to a temporary file and runs `PYTHON -c script FILE`, with
// the interpreter that the build found (TEST_RUNNER_PYTHON), so that a machine
// without python3 on its PATH still runs the check.
// The script prints records of the form key "=" byte-length ":" bytes "\n";
// it fails when the document does not parse. The script must not hold a
// single quote.
PythonCheck run_python_parser(std::string_view script, std::string_view document);

// The head of a checking script: reads sys.argv[1] and defines emit(key, value),
// which prints a text value as it stands and any other value as JSON.
inline constexpr std::string_view PYTHON_EMIT_PRELUDE =
    "import json, sys\n"
    "out = sys.stdout.buffer\n"
    "def emit(key, value):\n"
    "    data = value.encode(\"utf-8\") if isinstance(value, str) else json.dumps(value).encode()\n"
    "    out.write(key.encode() + b\"=%d:\" % len(data) + data + b\"\\n\")\n";

}  // namespace test_runner
