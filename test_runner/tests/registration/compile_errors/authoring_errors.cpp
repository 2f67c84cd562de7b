// Does not compile, on purpose: mistakes of authoring that the compiler
// names in words. compile_error_test.py compiles each case (-DCASE=n) and
// looks for the static assertion that says what is wrong.
#include "test_runner/test_runner.hpp"
#include "test_runner/typed_tests.hpp"

namespace shop {

struct Basket {};

#if CASE == 1
// Two suites for one namespace.
TR_SUITE(shop)
TR_SUITE(store)
#elif CASE == 2
// A type of the author's without a label.
TR_TYPED_TEST(holds, TestType, test_runner::types<int, Basket>) {}
#elif CASE == 3
// The same, inside a standard type.
TR_TYPED_TEST(holds, TestType, test_runner::types<std::vector<Basket>>) {}
#endif

}  // namespace shop
