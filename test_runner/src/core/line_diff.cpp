// A unified diff of the lines of two texts, with bounded work and length.
#include "core/line_diff.hpp"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace test_runner {

namespace {

// Splits both texts into hashed lines, strips the common start and end, and looks for a shortest
// edit script for what is left. When that search gives up, the middle becomes plain removals
// followed by additions. Either way the result is one list of keep, remove and add steps covering
// both texts, which line_diff groups into hunks. Output passes through BoundedLines, which goes on
// counting after it stops writing, so the closing note can say how much was left out.
struct Line {
    std::string_view text;
    bool has_break = true;
    std::size_t hash = 0;

    friend bool operator==(const Line& a, const Line& b) {
        // The hash comes first so that most unequal lines are told apart without reading their
        // text; the text is still compared, since hashes can collide.
        return a.hash == b.hash && a.has_break == b.has_break && a.text == b.text;
    }
};

std::vector<Line> lines_of(std::string_view text) {
    std::vector<Line> lines;
    const std::hash<std::string_view> hash;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // Only a text that does not end in a line break gets here: "a\nb" gives two lines, the
        // second without a break, while "a\n" gives one line and an empty text none.
        if (end == std::string_view::npos) {
            const std::string_view last = text.substr(start);
            lines.push_back({last, false, hash(last)});
            break;
        }
        const std::string_view line = text.substr(start, end - start);
        lines.push_back({line, true, hash(line)});
        start = end + 1;
    }
    return lines;
}

enum class Op : std::uint8_t { keep, remove, add };

// The shortest edit script of a against b (Myers, "An O(ND) Difference
// Algorithm and Its Variations"), or nothing when it takes more edits or
// steps than allowed. Keeps the frontier of every round to walk back.
std::optional<std::vector<Op>> shortest_edits(const Line* a, std::size_t n, const Line* b,
                                              std::size_t m) {
    // Removing all of a and adding all of b takes n + m edits, so more rounds are never needed;
    // for small inputs the edit limit therefore cannot be what stops the search.
    const auto max_d = static_cast<std::ptrdiff_t>(std::min(n + m, MAX_DIFF_EDITS));
    const auto sn = static_cast<std::ptrdiff_t>(n);
    const auto sm = static_cast<std::ptrdiff_t>(m);
    // v[k + offset]: the furthest x reached on diagonal k = x - y.
    const std::ptrdiff_t offset = max_d + 1;
    std::vector<std::ptrdiff_t> v(static_cast<std::size_t>(2 * offset + 1), 0);
    auto at = [&](std::vector<std::ptrdiff_t>& frontier, std::ptrdiff_t k) -> std::ptrdiff_t& {
        return frontier[static_cast<std::size_t>(k + offset)];
    };
    // trace[d]: the frontier before round d, on diagonals -d-1 .. d+1.
    std::vector<std::vector<std::ptrdiff_t>> trace;
    std::size_t work = 0;
    std::optional<std::ptrdiff_t> found;
    for (std::ptrdiff_t d = 0; d <= max_d && !found; ++d) {
        // Saved before the round changes v, because the walk back needs the values each choice was
        // made from. Only the 2d + 3 entries that round d can read are copied.
        trace.emplace_back(v.begin() + (offset - d - 1), v.begin() + (offset + d + 2));
        // After d edits only diagonals of d's parity can be reached. The neighbours k - 1 and k +
        // 1 thus still hold the previous round's values, which makes updating v in place correct.
        for (std::ptrdiff_t k = -d; k <= d; k += 2) {
            // Takes the neighbour that reached further: from k + 1 a line of b is added and x
            // stays, from k - 1 a line of a is removed and x grows by one. A tie goes to the
            // removal. Round 0 reads the zero at diagonal 1 and so starts at x = 0.
            std::ptrdiff_t x = (k == -d || (k != d && at(v, k - 1) < at(v, k + 1)))
                                   ? at(v, k + 1)
                                   : at(v, k - 1) + 1;
            std::ptrdiff_t y = x - k;
            while (x < sn && y < sm && a[x] == b[y]) {
                ++x;
                ++y;
                ++work;
            }
            at(v, k) = x;
            // Counts each diagonal visited as well as each matched line, so long runs of equal
            // lines and many rounds both use up the same allowance.
            if (++work > MAX_DIFF_WORK)
                return std::nullopt;
            if (x >= sn && y >= sm) {
                found = d;
                break;
            }
        }
    }
    if (!found)
        return std::nullopt;
    std::vector<Op> ops;
    std::ptrdiff_t x = sn;
    std::ptrdiff_t y = sm;
    // Walks back from the ends of both texts, repeating the forward choice of each round on its
    // saved frontier. The condition for previous_k must stay the same as the one in the search, or
    // the path will not join up.
    for (std::ptrdiff_t d = *found; d >= 0; --d) {
        const std::vector<std::ptrdiff_t>& before = trace[static_cast<std::size_t>(d)];
        auto was = [&](std::ptrdiff_t k) { return before[static_cast<std::size_t>(k + d + 1)]; };
        const std::ptrdiff_t k = x - y;
        const std::ptrdiff_t previous_k =
            (k == -d || (k != d && was(k - 1) < was(k + 1))) ? k + 1 : k - 1;
        const std::ptrdiff_t previous_x = was(previous_k);
        const std::ptrdiff_t previous_y = previous_x - previous_k;
        while (x > previous_x && y > previous_y) {
            ops.push_back(Op::keep);
            --x;
            --y;
        }
        // With the matched lines undone, an unchanged x means the step came from an addition.
        // Round 0 has no edit before it, only matches, so it adds nothing here.
        if (d > 0)
            ops.push_back(x == previous_x ? Op::add : Op::remove);
        x = previous_x;
        y = previous_y;
    }
    // The walk collects steps last to first: for the single lines "A" and "B" it pushes add, then
    // remove, and the reversal puts the removal first.
    std::reverse(ops.begin(), ops.end());
    return ops;
}

// A line as the diff shows it: control characters escaped.
void append_visible(std::string& out, std::string_view line) {
    static constexpr char HEX[] = "0123456789abcdef";
    for (const char c : line) {
        // Where char is signed, bytes from 0x80 up are negative and would pass the test for
        // control characters; as unsigned they are copied unchanged.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\t') {
            out += "\\t";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\0') {
            out += "\\0";
        } else if (byte < 0x20 || byte == 0x7f) {
            out += "\\x";
            out += HEX[byte >> 4];
            out += HEX[byte & 0xf];
        } else {
            out += c;
        }
    }
}

// Writes the diff's lines up to MAX_DIFF_LINES, counting those past it.
class BoundedLines {
public:
    explicit BoundedLines(std::string& out) : out_(out) {}

    // The line's text to add, or null once the bound is reached (the line is
    // counted as left out).
    std::string* next() {
        // Hunk headers and the notes on missing line breaks take a place here just as text lines
        // do.
        if (written_ == MAX_DIFF_LINES) {
            ++left_out_;
            return nullptr;
        }
        ++written_;
        return &out_;
    }

    std::size_t left_out() const { return left_out_; }

private:
    std::string& out_;
    std::size_t written_ = 0;
    std::size_t left_out_ = 0;
};

void write_range(BoundedLines& lines, char prefix, const Line& line) {
    if (std::string* out = lines.next()) {
        *out += prefix;
        append_visible(*out, line.text);
        *out += '\n';
    }
    if (!line.has_break) {
        if (std::string* out = lines.next())
            *out += "\\ no line break at the end\n";
    }
}

}  // namespace

std::string line_diff(std::string_view left, std::string_view right) {
    const std::vector<Line> a = lines_of(left);
    const std::vector<Line> b = lines_of(right);
    // The common ends need no lining up.
    std::size_t prefix = 0;
    while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix])
        ++prefix;
    std::size_t suffix = 0;
    // Lines already in the prefix must not be matched again. For "a\na\n" against "a\n" the prefix
    // is 1 and the suffix stays 0; otherwise m would wrap below zero.
    while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
           a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
        ++suffix;
    const std::size_t n = a.size() - prefix - suffix;
    const std::size_t m = b.size() - prefix - suffix;

    std::vector<Op> ops(prefix, Op::keep);
    const std::optional<std::vector<Op>> middle =
        shortest_edits(a.data() + prefix, n, b.data() + prefix, m);
    if (middle) {
        ops.insert(ops.end(), middle->begin(), middle->end());
    } else {
        ops.insert(ops.end(), n, Op::remove);
        ops.insert(ops.end(), m, Op::add);
    }
    ops.insert(ops.end(), suffix, Op::keep);

    // The index of each op's line on either side.
    std::vector<std::size_t> left_at(ops.size() + 1);
    std::vector<std::size_t> right_at(ops.size() + 1);
    for (std::size_t i = 0; i < ops.size(); ++i) {
        left_at[i + 1] = left_at[i] + (ops[i] != Op::add ? 1 : 0);
        right_at[i + 1] = right_at[i] + (ops[i] != Op::remove ? 1 : 0);
    }

    std::string text = "diff:\n";
    if (!middle) {
        text +=
            "(too many differences to line up: every line from the first difference to the "
            "last is shown removed, then added)\n";
    }
    BoundedLines lines(text);
    std::size_t i = 0;
    while (i < ops.size()) {
        if (ops[i] == Op::keep) {
            ++i;
            continue;
        }
        // A hunk: context before, changes parted by at most twice the context,
        // context after.
        const std::size_t start = i - std::min(i, DIFF_CONTEXT_LINES);
        std::size_t last_change = i;
        std::size_t j = i;
        // Six unchanged lines still join two changes: after a change at 10, one at 17 is reached
        // and extends the hunk, but one at 18 is not, as the scan stops at 17.
        while (j < ops.size() &&
               (ops[j] != Op::keep || j - last_change <= 2 * DIFF_CONTEXT_LINES)) {
            if (ops[j] != Op::keep)
                last_change = j;
            ++j;
        }
        const std::size_t end = std::min(ops.size(), last_change + 1 + DIFF_CONTEXT_LINES);
        const std::size_t left_count = left_at[end] - left_at[start];
        const std::size_t right_count = right_at[end] - right_at[start];
        // Line numbers count from 1, but an empty side names the line before it: an empty left
        // against two lines on the right gives "@@ -0,0 +1,2 @@".
        if (std::string* out = lines.next()) {
            *out += "@@ -" + std::to_string(left_at[start] + (left_count > 0 ? 1 : 0)) + "," +
                    std::to_string(left_count) + " +" +
                    std::to_string(right_at[start] + (right_count > 0 ? 1 : 0)) + "," +
                    std::to_string(right_count) + " @@\n";
        }
        for (std::size_t op = start; op < end; ++op) {
            switch (ops[op]) {
                case Op::keep:
                    write_range(lines, ' ', a[left_at[op]]);
                    break;
                case Op::remove:
                    write_range(lines, '-', a[left_at[op]]);
                    break;
                case Op::add:
                    write_range(lines, '+', b[right_at[op]]);
                    break;
            }
        }
        // The steps between end and where the scan stopped are all unchanged, so resuming here
        // skips no change.
        i = end;
    }
    if (lines.left_out() > 0) {
        text += "(diff cut short: " + std::to_string(lines.left_out()) + " more lines left out)\n";
    }
    return text;
}

}  // namespace test_runner
