// With same_name_there.cpp: two files that register tests of one name.
#include "test_runner/test_runner.hpp"

TR_TEST(unique_here) {}

TR_TEST(registered_twice) {}
