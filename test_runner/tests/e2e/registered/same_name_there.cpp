// With same_name_here.cpp: the second registration of registered_twice.
#include "test_runner/test_runner.hpp"

TR_TEST(registered_twice) {}
