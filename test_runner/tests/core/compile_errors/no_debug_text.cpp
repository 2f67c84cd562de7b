// Does not compile, on purpose: a check of values that have no debug text,
// and a message streamed from one. compile_error_test.py compiles each case
// (-DCASE=n) and looks for the error that names the way to give one.
#include "test_runner/test_runner.hpp"

namespace shop {

struct Basket {
    int items = 0;
    bool operator==(const Basket&) const = default;
};

}  // namespace shop

void check() {
#if CASE == 1
    TR_ASSERT_EQ(shop::Basket{}, shop::Basket{});
#elif CASE == 2
    TR_CHECK_EQ(std::make_tuple(1, shop::Basket{}), std::make_tuple(1, shop::Basket{}));
#elif CASE == 3
    TR_CHECK(false) << shop::Basket{};
#elif CASE == 4
    const shop::Basket basket;
    TR_CAPTURE(basket);
#endif
}
