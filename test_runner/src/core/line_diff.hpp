// A unified diff of the lines of two texts, as a failed equality of two texts
// shows it after its values:
//
//   diff:
//   @@ -1,3 +1,3 @@
//    first line
//   -second line
//   +second line, changed
//    third line
//
// Hunks carry 3 lines of context and merge when less than 7 lines part them;
// their headers always give both counts. Control characters in lines show as
// escapes (\t, \r, \x1b), and a last line without a line break is followed by
// "\ no line break at the end".
//
// Bounded for texts of any size: the lines are lined up (Myers' algorithm)
// only while that takes less than a fixed amount of work; past it, every line
// from the first difference to the last shows as removed, then added, with a
// note saying so. At most MAX_DIFF_LINES lines follow "diff:", then a note of
// how many more were left out.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace test_runner {

inline constexpr std::size_t DIFF_CONTEXT_LINES = 3;
inline constexpr std::size_t MAX_DIFF_LINES = 200;
// The most edits that are lined up, and the most steps spent doing it.
inline constexpr std::size_t MAX_DIFF_EDITS = 1000;
inline constexpr std::size_t MAX_DIFF_WORK = 20'000'000;

// "diff:" and the hunks, each line ending in "\n".
std::string line_diff(std::string_view left, std::string_view right);

}  // namespace test_runner
