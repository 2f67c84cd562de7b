// One piece of a report line to standard output, through the write system call alone (no
// buffering): what the reference programs print, at the cost a line has without a runner.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <string_view>

namespace bench {

inline void write_line(std::string_view line) {
    while (!line.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, line.data(), line.size());
        if (n <= 0)
            return;
        line.remove_prefix(static_cast<std::size_t>(n));
    }
}

}  // namespace bench
