// The main of a test program made of TR_TEST files only (library test_runner_main).
#include "test_runner/test_runner.hpp"

int main(int argc, char** argv) {
    return test_runner::test_main_static(argc, argv, test_runner::registered_tests());
}
