// Text of an operating-system error.
#include <cstring>
#include <string>

#include "core/io.hpp"

namespace test_runner {

std::string IoError::describe() const {
    // strerror_r in its GNU form: returns the text, which may or may not be buf.
    char buf[256] = {};
    const char* text = strerror_r(code, buf, sizeof buf);
    std::string described = context.empty() ? std::string() : context + ": ";
    described += text;
    described += " (os error " + std::to_string(code) + ")";
    return described;
}

}  // namespace test_runner
