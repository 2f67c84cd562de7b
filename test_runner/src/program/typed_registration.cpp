// The tests of a typed test (test_runner/typed_tests.hpp), one per type.
#include <string>

#include "core/lasting_text.hpp"
#include "test_runner/typed_tests.hpp"

namespace test_runner::detail {

void register_typed_test(const TestDescriptor& desc, std::string_view suite,
                         const std::string& label, void (*fn)()) {
    TestDescriptor typed = desc;
    typed.name = lasting_text(std::string(desc.name) + "::" + label);
    typed.test_fn = fn;
    const TestRegistration registration(typed, suite);
}

}  // namespace test_runner::detail
