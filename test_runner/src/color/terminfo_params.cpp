// The %-language of terminfo capability strings. One pass over the string;
// conditionals skip forward by scanning, so nesting costs no recursion.
#include "color/terminfo_params.hpp"

#include <climits>
#include <cstdint>

namespace test_runner {
namespace {

// Turns a capability string into the bytes to send by walking it once with a small stack machine.
// Ordinary characters are copied to the output. After a '%' the optional format is read first,
// then the operator letter is carried out: it pushes a value, computes on the stack, or pops a
// value to print or store it. The steps share one position, and unless the text ends first each
// leaves it on the last character it used, because the main loop then moves one further. With
// parameter 3, ESC "[3%p1%dm" gives ESC "[33m".
constexpr std::size_t PARAM_COUNT = 9;
constexpr std::size_t STACK_SIZE = 20;

// A number or a text, used both for the parameters and for the stack. The text is a view into the
// caller's parameter, so an item must not outlive the parameters.
struct StackItem {
    bool is_number = true;
    int number = 0;
    std::string_view text{};
};

// Flags, width and precision between '%' and a conversion.
struct FieldFormat {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alternate = false;
    bool zero = false;
    int width = 0;
    // Absent and 0 differ: "%s" writes the whole text, "%.0s" writes none of it.
    std::optional<int> precision{};
};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}

// Arithmetic on int as two's complement, wrapping instead of overflowing.
int wrap(std::uint32_t value) {
    // Values above INT_MAX come out negative, so 0x80000000 becomes INT_MIN. The sums are done on
    // unsigned values first because overflow of a signed int is undefined.
    return static_cast<int>(value);
}
std::uint32_t bits(int value) {
    return static_cast<std::uint32_t>(value);
}

int divide(int x, int y) {
    if (y == 0)
        return 0;
    // The true quotient, 2147483648, does not fit an int and the division would be undefined;
    // INT_MIN is that value wrapped.
    if (x == INT_MIN && y == -1)
        return INT_MIN;
    return x / y;
}

int modulo(int x, int y) {
    // A remainder by -1 is 0 for every x, and answering it here avoids the undefined INT_MIN % -1.
    if (y == 0 || y == -1)
        return 0;
    return x % y;
}

// Widens only: a text already as long as the width comes back unchanged.
std::string pad(std::string text, const FieldFormat& format) {
    auto width = static_cast<std::size_t>(format.width);
    if (text.size() >= width)
        return text;
    std::string fill(width - text.size(), ' ');
    return format.left ? text + fill : fill + text;
}

// printf's %d, %o, %x and %X of an int.
std::string format_integer(char conversion, const FieldFormat& format, int value) {
    bool negative = conversion == 'd' && value < 0;
    // Negating as unsigned also works for INT_MIN, whose magnitude 2147483648 has no int. Only %d
    // has a sign; %x of -1 shows the bits, "ffffffff".
    std::uint32_t magnitude = negative ? 0U - bits(value) : bits(value);
    std::uint32_t base = conversion == 'd' ? 10 : conversion == 'o' ? 8 : 16;
    std::string_view digit_chars = conversion == 'X' ? "0123456789ABCDEF" : "0123456789abcdef";

    std::string digits;
    for (std::uint32_t rest = magnitude; rest != 0; rest /= base)
        digits.insert(digits.begin(), digit_chars[rest % base]);
    // The loop above yields no digits for 0. An absent precision compares unequal to 0, so only an
    // explicit precision of 0 leaves the field empty.
    if (magnitude == 0 && format.precision != 0)
        digits = "0";
    if (format.precision && digits.size() < static_cast<std::size_t>(*format.precision))
        digits.insert(0, static_cast<std::size_t>(*format.precision) - digits.size(), '0');

    std::string_view prefix;
    if (conversion == 'd') {
        if (negative)
            prefix = "-";
        else if (format.plus)
            prefix = "+";
        else if (format.space)
            prefix = " ";
    } else if (format.alternate && conversion == 'o') {
        // Precision zeros may already have supplied the leading 0, so 8 gives "010" with "%#o" and
        // also with "%#.3o".
        if (digits.empty() || digits.front() != '0')
            digits.insert(0, 1, '0');
    } else if (format.alternate && magnitude != 0) {
        prefix = conversion == 'X' ? "0X" : "0x";
    }

    auto width = static_cast<std::size_t>(format.width);
    std::size_t length = prefix.size() + digits.size();
    // Zeros go between the sign and the digits, so -5 with "%05d" gives "-0005". Left alignment or
    // a precision turns this off, and pad then fills with spaces.
    if (format.zero && !format.left && !format.precision && length < width)
        digits.insert(0, width - length, '0');
    std::string field(prefix);
    field += digits;
    return pad(std::move(field), format);
}

// printf's %s: the precision cuts, the width pads with spaces.
std::string format_text(const FieldFormat& format, std::string_view text) {
    if (format.precision && text.size() > static_cast<std::size_t>(*format.precision))
        text = text.substr(0, static_cast<std::size_t>(*format.precision));
    return pad(std::string(text), format);
}

// The state of one expansion. It serves a single run, which uses up the position and moves the
// output away.
class Expansion {
public:
    Expansion(std::string_view capability, std::span<const TerminfoParam> params,
              TerminfoStaticVars& statics)
        : text_(capability), statics_(statics) {
        // Parameters past the ninth are ignored, and places not filled keep the default item, the
        // number 0.
        for (std::size_t i = 0; i < params.size() && i < PARAM_COUNT; ++i) {
            if (const int* number = std::get_if<int>(&params[i]))
                params_[i] = StackItem{true, *number, {}};
            else
                params_[i] = StackItem{false, 0, std::get<std::string>(params[i])};
        }
    }

    std::optional<std::string> run() {
        while (pos_ < text_.size()) {
            if (text_[pos_] == '%') {
                ++pos_;
                FieldFormat format = parse_format();
                if (pos_ < text_.size())
                    apply(text_[pos_], format);
            } else {
                out_.push_back(text_[pos_]);
            }
            // Checked after every step, so the output can pass the limit by at most what one step
            // adds before the expansion fails.
            if (out_.size() > MAX_EXPANSION_BYTES)
                return std::nullopt;
            ++pos_;
        }
        return std::move(out_);
    }

private:
    // Reads the flags, width and precision in front of a conversion. Their
    // characters may come in any order; a second '.' or a number above
    // MAX_FIELD_WIDTH drops the whole format and leaves the bare conversion.
    FieldFormat parse_format() {
        FieldFormat format;
        bool colon = false;
        bool dot = false;
        bool broken = false;
        int value = 0;
        for (; pos_ < text_.size(); ++pos_) {
            char c = text_[pos_];
            if (c == '.') {
                broken = broken || dot;
                // The number read so far was the width; from here on digits build the precision.
                // "%5.2d" gives width 5 and precision 2.
                if (!dot)
                    format.width = value;
                dot = true;
                value = 0;
            } else if (c == '#') {
                format.alternate = true;
            } else if (c == ' ') {
                format.space = true;
            } else if (c == ':') {
                // Without a colon before it, '-' or '+' ends the format and is carried out as an
                // operator.
                colon = true;
            } else if (c == '-' && colon) {
                format.left = true;
            } else if (c == '+' && colon) {
                format.plus = true;
            } else if (is_digit(c)) {
                // A zero that starts the width is the zero-padding flag.
                if (c == '0' && value == 0 && !dot)
                    format.zero = true;
                value = value * 10 + (c - '0');
                if (value > MAX_FIELD_WIDTH) {
                    broken = true;
                    // Holding the value just above the limit keeps further digits from overflowing
                    // the int while they are still consumed.
                    value = MAX_FIELD_WIDTH + 1;
                }
            } else {
                break;
            }
        }
        if (broken)
            return FieldFormat{};
        if (dot)
            format.precision = value;
        else
            format.width = value;
        return format;
    }

    void apply(char op, const FieldFormat& format) {
        switch (op) {
            case '%':
                out_.push_back('%');
                break;
            case 'd':
            case 'o':
            case 'x':
            case 'X':
                out_ += format_integer(op, format, pop_number());
                break;
            case 'c':
                put_char(pop_number());
                break;
            case 's':
                out_ += format_text(format, pop_text());
                break;
            case 'l': {
                // A number on top counts as the empty text, so its length is 0.
                std::size_t length = pop_text().size();
                push(length > INT_MAX ? INT_MAX : static_cast<int>(length));
                break;
            }
            case 'p':
                // Parameters are copied to the stack when pushed, so a later %i does not change
                // what is already there.
                if (++pos_ < text_.size() && text_[pos_] >= '1' && text_[pos_] <= '9')
                    push_item(params_[static_cast<std::size_t>(text_[pos_] - '1')]);
                break;
            case 'P':
                // Without a valid variable letter nothing is popped, and the stack stays as it
                // was.
                if (int* var = variable(++pos_))
                    *var = pop_number();
                break;
            case 'g':
                if (int* var = variable(++pos_))
                    push(*var);
                break;
            case '\'':
                // %'c' pushes c; the main loop steps over the closing quote.
                ++pos_;
                // The cast keeps bytes above 0x7F positive, as char may be signed.
                push(pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : 0);
                if (pos_ < text_.size())
                    ++pos_;
                break;
            case '{': {
                // %{nn}: the main loop steps over the closing brace.
                std::uint32_t number = 0;
                // Unsigned arithmetic lets long constants wrap: %{4294967295} pushes -1.
                for (++pos_; pos_ < text_.size() && is_digit(text_[pos_]); ++pos_)
                    number = number * 10 + static_cast<std::uint32_t>(text_[pos_] - '0');
                push(wrap(number));
                break;
            }
            case '+':
            case '-':
            case '*':
            case '/':
            case 'm':
            case '&':
            case '|':
            case '^':
            case '=':
            case '<':
            case '>':
            case 'A':
            case 'O': {
                // The top of the stack is the right operand: with parameters 7 and 3, "%p1%p2%-"
                // computes 7 - 3.
                int y = pop_number();
                int x = pop_number();
                push(binary(op, x, y));
                break;
            }
            case '!':
                push(pop_number() == 0 ? 1 : 0);
                break;
            case '~':
                push(~pop_number());
                break;
            case 'i':
                // Only the first %i counts, and only numbers are incremented.
                if (!incremented_) {
                    incremented_ = true;
                    for (std::size_t i = 0; i < 2; ++i) {
                        if (params_[i].is_number)
                            params_[i].number = wrap(bits(params_[i].number) + 1);
                    }
                }
                break;
            case 't':
                // A false condition goes on behind the matching %e, or behind %; if there is no
                // else. With parameter 0, "%?%p1%tA%eB%;" writes "B".
                if (pop_number() == 0) {
                    ++pos_;
                    skip_branch(true);
                }
                break;
            case 'e':
                ++pos_;
                // Reached in normal flow only after a branch has run, so all remaining
                // alternatives up to %; are skipped, including further %e parts of an else-if
                // chain.
                skip_branch(false);
                break;
            default:
                // %? and %; mark places only; unknown operators do nothing.
                break;
        }
    }

    static int binary(char op, int x, int y) {
        switch (op) {
            case '+':
                return wrap(bits(x) + bits(y));
            case '-':
                return wrap(bits(x) - bits(y));
            case '*':
                return wrap(bits(x) * bits(y));
            case '/':
                return divide(x, y);
            case 'm':
                return modulo(x, y);
            case '&':
                return x & y;
            case '|':
                return x | y;
            case '^':
                return x ^ y;
            case '=':
                return x == y ? 1 : 0;
            case '<':
                return x < y ? 1 : 0;
            case '>':
                return x > y ? 1 : 0;
            case 'A':
                return x != 0 && y != 0 ? 1 : 0;
            default:  // 'O'
                return x != 0 || y != 0 ? 1 : 0;
        }
    }

    // Moves pos_ to the %e (when stop_at_else) or %; that ends the current
    // branch, skipping nested %? ... %; groups; leaves pos_ on its letter, or
    // at the end of the text when there is none.
    void skip_branch(bool stop_at_else) {
        std::size_t level = 0;
        for (; pos_ < text_.size(); ++pos_) {
            if (text_[pos_] != '%')
                continue;
            // Stepping onto the letter consumes "%%" as a pair, so the 'e' in "%%e" is not taken
            // for an else.
            if (++pos_ >= text_.size())
                return;
            char c = text_[pos_];
            if (c == '?') {
                ++level;
            } else if (c == ';') {
                if (level == 0)
                    return;
                --level;
            } else if (c == 'e' && stop_at_else && level == 0) {
                return;
            }
        }
    }

    // Capital letters reach the caller's variables, which outlast this expansion; small ones
    // belong to this object. Gives null at the end of the text or for any other character.
    int* variable(std::size_t at) {
        if (at >= text_.size())
            return nullptr;
        char name = text_[at];
        if (is_upper(name))
            return &statics_.values[static_cast<std::size_t>(name - 'A')];
        if (is_lower(name))
            return &dynamics_[static_cast<std::size_t>(name - 'a')];
        return nullptr;
    }

    void put_char(int value) {
        // Only the low byte counts: 321 writes 'A' (65), and 256 has a low byte of 0 and writes
        // 0x80.
        auto byte = static_cast<unsigned char>(bits(value) & 0xFFU);
        out_.push_back(static_cast<char>(byte == 0 ? 0x80 : byte));
    }

    void push_item(const StackItem& item) {
        if (depth_ < STACK_SIZE)
            stack_[depth_++] = item;
    }

    void push(int number) { push_item(StackItem{true, number, {}}); }

    int pop_number() {
        if (depth_ == 0)
            return 0;
        // The item is removed even when it has the wrong type. The reference stays valid because
        // the slot is not overwritten before the next push.
        const StackItem& item = stack_[--depth_];
        return item.is_number ? item.number : 0;
    }

    std::string_view pop_text() {
        if (depth_ == 0)
            return {};
        const StackItem& item = stack_[--depth_];
        return item.is_number ? std::string_view{} : item.text;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::string out_;
    std::array<StackItem, PARAM_COUNT> params_{};
    std::array<StackItem, STACK_SIZE> stack_{};
    // The number of items in use, and so the index of the next free slot.
    std::size_t depth_ = 0;
    std::array<int, 26> dynamics_{};
    TerminfoStaticVars& statics_;
    bool incremented_ = false;
};

}  // namespace

// Values stored by %P in capital variables stay in statics even when the expansion then fails for
// its size.
std::optional<std::string> expand_terminfo_params(std::string_view capability,
                                                  std::span<const TerminfoParam> params,
                                                  TerminfoStaticVars& statics) {
    return Expansion(capability, params, statics).run();
}

std::optional<std::string> expand_terminfo_params(std::string_view capability,
                                                  std::span<const TerminfoParam> params) {
    // Capital variables work within this one call and are then discarded.
    TerminfoStaticVars statics;
    return expand_terminfo_params(capability, params, statics);
}

}  // namespace test_runner
