// Registrations of a second file: their static initialisers run in an order the
// linker picks, not the order of the names.
#include "test_runner/test_runner.hpp"

TR_TEST(middle_from_another_file) {}

TR_TEST(aardvark_from_another_file, test_runner::kind(test_runner::TestType::documentation)) {}
