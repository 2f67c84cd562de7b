// The terminfo parameter language, operator by operator.
#include "color/terminfo_params.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace test_runner {
namespace {

// Exercises expand_terminfo_params with tables of capability, parameters and expected output.
// expect_expansions runs each table through the form without static variables, so no case affects
// another. The remaining tests call the function directly, where variables must survive between
// calls, or where the output limit or deep nesting is checked. Many cases print several results in
// one string, with a bar between them, to show what an operator left on the stack.
struct Case {
    std::string capability;
    std::vector<TerminfoParam> params;
    std::string expected;
};

void expect_expansions(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        // The function returns an optional, so a refused expansion also fails here, even when the
        // expected text is empty.
        EXPECT_EQ(expand_terminfo_params(c.capability, c.params), c.expected)
            << "capability " << ::testing::PrintToString(c.capability);
    }
}

// A lone percent sign at the end, or one followed only by digits, produces nothing.
TEST(TerminfoParams, LiteralsAndPercent) {
    expect_expansions({
        {"", {}, ""},
        {"plain text", {}, "plain text"},
        {"100%%", {}, "100%"},
        {"\x1b[3%p1%dm", {2}, "\x1b[32m"},
        {"x%", {}, "x"},
        {"x%5", {}, "x"},
        {"%5%", {}, "%"},
    });
}

// Hexadecimal and octal treat the number as unsigned 32-bit, so -7 prints as fffffff9; only %d
// shows a sign.
TEST(TerminfoParams, IntegerConversions) {
    expect_expansions({
        {"%p1%d", {-7}, "-7"},
        {"%p1%o", {8}, "10"},
        {"%p1%x|%p1%X", {255}, "ff|FF"},
        {"%p1%x", {-7}, "fffffff9"},
        {"%p1%X", {-7}, "FFFFFFF9"},
        {"%p1%o", {-7}, "37777777771"},
        {"%p1%d", {INT_MIN}, "-2147483648"},
    });
}

// The colon keeps a following '-' or '+' from being read as an arithmetic operator. The rest
// follows printf: a precision turns off zero padding, so -7 with %010.5d is four spaces and
// "-00007", and a zero with precision 0 prints no digits.
TEST(TerminfoParams, WidthPrecisionAndFlags) {
    expect_expansions({
        {"%p1%5d", {42}, "   42"},
        {"%p1%05d", {-7}, "-0007"},
        {"%p1%:-5d|", {-7}, "-7   |"},
        {"%p1%:-05d|", {-7}, "-7   |"},
        {"%p1%.3d", {-7}, "-007"},
        {"%p1%010.5d", {-7}, "    -00007"},
        {"%p1%.0d|%p1%5.0d|%p1%.d|", {0}, "|     ||"},
        {"%p1% d|%p2% d", {5, -5}, " 5|-5"},
        {"%p1%:+d|%p2%:+d|%p1%:+ d", {5, -5}, "+5|-5|+5"},
        {"%p1%:+x", {5}, "5"},
        {"%p1%#x|%p2%#x|%p1%#X", {13, 0}, "0xd|0|0XD"},
        {"%p1%#o|%p2%#o|%p2%#.0o", {13, 0}, "015|0|0"},
        {"%p1%#08x", {13}, "0x00000d"},
        {"%p1%#08.4x", {13}, "  0x000d"},
        {"%p1%:-#8x|", {13}, "0xd     |"},
        {"%p1%.5o|%p1%#.5o|%p1%#5o", {13}, "00015|00015|  015"},
        // The flags may come in any order, as the usual implementation takes them.
        {"%p1%:5-d|", {7}, "7    |"},
        {"%p1%10000d", {1}, std::string(9999, ' ') + "1"},
        // Past the limit, or with two dots, the format is dropped.
        {"%p1%10001d|%p1%:-10001d|%p1%3.2.1d|%p1%.99999d", {-7}, "-7|-7|-7|-7"},
    });
}

// Only the low byte is used: 300 - 256 is 44, a comma. A width has no effect on characters.
TEST(TerminfoParams, Characters) {
    expect_expansions({
        {"%p1%c", {65}, "A"},
        {"%p1%5c", {65}, "A"},
        {"%p1%c", {300}, ","},
        {"%p1%c", {-7}, "\xf9"},
        // A NUL would end the string for every C caller; it comes out as 0x80.
        {"%p1%c|", {0}, "\x80|"},
        {"%p1%c|", {256}, "\x80|"},
    });
}

// %l pops a text and pushes its length, so two lengths of "abc" add up to 6.
TEST(TerminfoParams, TextsAndLengths) {
    expect_expansions({
        {"%p1%s", {"abc"}, "abc"},
        {"%p1%5s|%p1%:-5s|%p1%.2s|%p1%5.1s|%p1%05s|%p1%.0s|",
         {"abc"},
         "  abc|abc  |ab|    a|  abc||"},
        {"%p1%l%d", {"abcd"}, "4"},
        {"%p1%l%p1%l%+%d", {"abc"}, "6"},
        {"%p2%s %p1%d", {3, "xy"}, "xy 3"},
        // A number popped as a text is empty; a text popped as a number is 0.
        {"%p1%s|%p1%l%d|%p2%d", {5, "xy"}, "|0|0"},
    });
}

// Parameters past the ninth are ignored, and missing ones read as 0 or as the empty text. In "%p:"
// the colon is consumed as the bad index and not printed.
TEST(TerminfoParams, Parameters) {
    expect_expansions({
        {"%p1%d%p2%d%p3%d%p4%d%p5%d%p6%d%p7%d%p8%d%p9%d", {1, 2, 3, 4, 5, 6, 7, 8, 9}, "123456789"},
        {"%p9%d|%p1%s|", {}, "0||"},
        {"%p1%d", {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}, "4"},
        // %p0 and %p: push nothing.
        {"%p0%p:%d", {5}, "0"},
        {"%p", {}, ""},
    });
}

TEST(TerminfoParams, Variables) {
    expect_expansions({
        {"%p1%Pa%ga%ga%+%d", {21}, "42"},
        {"%gb%d", {}, "0"},
        {"%p1%PZ%gZ%d", {7}, "7"},
        // Only letters name variables: %P1 pops nothing, %g1 pushes nothing.
        {"%{5}%P1%d|%g!%d", {}, "5|0"},
        {"%P", {}, ""},
        {"%g", {}, ""},
    });
}

// Upper-case variables live in the statics object passed in, lower-case ones only for one call: A
// is still 5 in the second expansion while a is back to 0.
TEST(TerminfoParams, StaticVariablesOutliveOneExpansion) {
    TerminfoStaticVars statics;
    const std::vector<TerminfoParam> five{5};
    EXPECT_EQ(expand_terminfo_params("%p1%PA%p1%Pa", five, statics), "");
    EXPECT_EQ(expand_terminfo_params("%gA%d|%ga%d", {}, statics), "5|0");
    EXPECT_EQ(statics.values[0], 5);
    // Without a statics argument the earlier value of A is not seen.
    EXPECT_EQ(expand_terminfo_params("%gA%d", {}), "0");
}

// Constants wrap to 32 bits: 4294967297 is 2^32 + 1 and gives 1. In "%{-1}" the minus sign already
// closes an empty constant, leaving "1}" as plain text.
TEST(TerminfoParams, Constants) {
    expect_expansions({
        {"%'a'%'b'%d%c", {}, "98a"},
        {"%'%'%c", {}, "%"},
        {"%'", {}, ""},
        {"%'a", {}, ""},
        {"%{42}%d", {}, "42"},
        {"%{}%d", {}, "0"},
        // The character after the digits closes the constant, whatever it is.
        {"%{12x%d", {}, "12"},
        {"%{-1}", {}, "1}"},
        {"%{4294967297}%d", {}, "1"},
        {"%{99999999999999999999}%d", {}, "1661992959"},
    });
}

// The value pushed first is the left operand. Division truncates toward zero, so -17 and 5 give -3
// and remainder -2. Dividing by 0 gives 0, and overflow wraps, INT_MIN / -1 included.
TEST(TerminfoParams, Arithmetic) {
    const std::string all = "%p1%p2%+%d|%p1%p2%-%d|%p1%p2%*%d|%p1%p2%/%d|%p1%p2%m%d";
    expect_expansions({
        {all, {17, 5}, "22|12|85|3|2"},
        {all, {-17, 5}, "-12|-22|-85|-3|-2"},
        {all, {7, 0}, "7|7|0|0|0"},
        {all, {INT_MIN, -1}, "2147483647|-2147483647|-2147483648|-2147483648|0"},
        {"%{2147483647}%{1}%+%d", {}, "-2147483648"},
        {"%p1%p1%*%d", {65536}, "0"},
        {"%{0}%p1%-%d", {INT_MIN}, "-2147483648"},
    });
}

TEST(TerminfoParams, BitsLogicAndComparisons) {
    // Prints one digit each for equal, less and greater, so 13 against 5 gives "001".
    const std::string compare = "%p1%p2%=%d%p1%p2%<%d%p1%p2%>%d";
    expect_expansions({
        {"%p1%p2%&%d|%p1%p2%|%d|%p1%p2%^%d", {12, 10}, "8|14|6"},
        {"%p1%p2%A%d%p1%{0}%A%d%p2%{0}%O%d%{0}%{0}%O%d", {13, 5}, "1010"},
        {"%p1%!%d%p2%!%d%p1%~%d", {0, 13}, "10-1"},
        {compare, {13, 5}, "001"},
        {compare, {5, 5}, "100"},
        {compare, {-1, 5}, "010"},
    });
}

// %i adds one to the first two parameters, once per expansion: in the second case -7 becomes -6
// and stays there after another %i. A text is left unchanged.
TEST(TerminfoParams, IncrementOnlyOnceAndOnlyNumbers) {
    expect_expansions({
        {"%i%p1%d;%p2%d;%p3%d", {1, 2, 3}, "2;3;3"},
        {"%p1%d%i%p1%d%i%p1%d", {-7}, "-7-6-6"},
        {"%i%p1%s%p2%d", {"ab", 4}, "ab5"},
        {"%i%p1%d", {INT_MAX}, "-2147483648"},
        {"\x1b[%i%p1%d;%p2%dH", {4, 9}, "\x1b[5;10H"},
    });
}

TEST(TerminfoParams, Conditionals) {
    const std::string yes_no = "%?%p1%tyes%eno%;";
    const std::string chain = "%?%p1%{1}%=%tone%e%p1%{2}%=%ttwo%eother%;";
    // With {0, 1} the skip from the outer condition must pass the inner %e and %; to reach the
    // outer %e and print "C". Stopping at the first %e would print "B".
    const std::string nested = "%?%p1%t%?%p2%tA%eB%;%eC%;";
    const std::string nested_else = "%?%p1%tX%e%?%p2%tA%eB%;Y%;Z";
    // Colour 9 fails the test against 8 and passes the one against 16, so it prints 9 and then 9 -
    // 8, giving "91". Colour 100 fails both and takes the 38;5; form.
    const std::string xterm_setaf =
        "\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m";
    expect_expansions({
        {yes_no, {1}, "yes"},
        {yes_no, {0}, "no"},
        {"%?%p1%tyes%;!", {0}, "!"},
        {chain, {1}, "one"},
        {chain, {2}, "two"},
        {chain, {3}, "other"},
        {nested, {1, 1}, "A"},
        {nested, {1, 0}, "B"},
        {nested, {0, 1}, "C"},
        {nested_else, {1, 0}, "XZ"},
        {nested_else, {0, 1}, "AYZ"},
        {nested_else, {0, 0}, "BYZ"},
        {xterm_setaf, {1}, "\x1b[31m"},
        {xterm_setaf, {9}, "\x1b[91m"},
        {xterm_setaf, {100}, "\x1b[38;5;100m"},
        // An empty stack is false.
        {"%?%t%d", {}, ""},
        {"%?%{0}%t%t5%;7", {}, "7"},
        // Without a matching %? these only skip forward.
        {"x%ey%;z", {}, "xz"},
        {"a%;b", {}, "ab"},
        {"%?%p1%tA", {0}, ""},
        {"%?%p1%tA", {1}, "A"},
        // "%%" inside a skipped branch is no operator.
        {"%?%p1%tA%%;B%;C", {0}, "C"},
        {"%?%p1%tA%%;B%;C", {1}, "A%;BC"},
    });
}

TEST(TerminfoParams, StackLimits) {
    // Pushes 1 to 22. The last two do not fit, so the three pops yield 20, 19 and 18.
    std::string pushes;
    for (int i = 1; i <= 22; ++i)
        pushes += "%{" + std::to_string(i) + "}";
    expect_expansions({
        // The stack holds 20 items; later pushes are dropped.
        {pushes + "%d%d%d", {}, "201918"},
        // Popping an empty stack gives 0 or the empty text.
        {"%d%s%c|%+%d", {}, "0\x80|0"},
    });
}

// An unknown operator is dropped together with its flags and digits and leaves the stack alone, so
// the 3 is still there to print.
TEST(TerminfoParams, UnknownOperatorsDoNothing) {
    expect_expansions({
        {"%z%5q|%Q|", {}, "||"},
        {"%p1%y%d", {3}, "3"},
    });
}

// Six fields of 10000 characters fit, but a seventh, making 70000, refuses the whole expansion
// instead of cutting it short.
TEST(TerminfoParams, OutputIsBounded) {
    std::string wide_field = "%p1%10000d";
    std::string six;
    for (int i = 0; i < 6; ++i)
        six += wide_field;
    const std::vector<TerminfoParam> one{1};
    auto result = expand_terminfo_params(six, one);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->size(), 60000U);
    EXPECT_EQ(expand_terminfo_params(six + wide_field, one), std::nullopt);

    // The bound is inclusive: exactly MAX_EXPANSION_BYTES passes and one byte more gives nothing.
    std::string literal(MAX_EXPANSION_BYTES, 'x');
    EXPECT_EQ(expand_terminfo_params(literal), literal);
    EXPECT_EQ(expand_terminfo_params(literal + "y"), std::nullopt);
    // A text parameter cannot grow the output past the bound either.
    std::vector<TerminfoParam> long_text{std::string(MAX_EXPANSION_BYTES, 'a')};
    EXPECT_EQ(expand_terminfo_params("%p1%sb", long_text), std::nullopt);
}

TEST(TerminfoParams, DeepNestingNeedsNoRecursion) {
    // A parser that called itself for each %? would need 200000 nested calls here and could
    // exhaust the call stack.
    constexpr int DEPTH = 200000;
    std::string open_true;
    std::string open_false;
    std::string close;
    for (int i = 0; i < DEPTH; ++i) {
        open_true += "%?%{1}%t";
        open_false += "%?%{0}%t";
        close += "%;";
    }
    EXPECT_EQ(expand_terminfo_params(open_true + "X" + close + "Y"), "XY");
    // The outermost condition is false, so the skip has to count every nested %? and %; to find
    // its own end; only the Y after it is printed.
    EXPECT_EQ(expand_terminfo_params(open_false + "X" + close + "Y"), "Y");
    std::string opens;
    for (int i = 0; i < DEPTH; ++i)
        opens += "%?";
    // None of these conditions is closed. The false one still finds its %e at the same level and
    // runs to the end of the string.
    EXPECT_EQ(expand_terminfo_params(opens + "%{0}%tX%eY"), "Y");
}

}  // namespace
}  // namespace test_runner
