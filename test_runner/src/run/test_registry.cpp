// The registry behind TR_TEST.
#include <algorithm>
#include <span>
#include <vector>

#include "test_runner/registration.hpp"

namespace test_runner {

namespace {

struct Registry {
    std::vector<TestDescriptor> tests;
    bool sorted = true;
};

// Function-local, so that registrations from the static initialisers of any
// file find it constructed, whatever the order of those initialisers.
Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

namespace detail {

TestRegistration::TestRegistration(const TestDescriptor& desc) {
    Registry& r = registry();
    r.sorted = r.sorted && (r.tests.empty() || r.tests.back().name <= desc.name);
    r.tests.push_back(desc);
}

}  // namespace detail

std::span<const TestDescriptor> registered_tests() {
    Registry& r = registry();
    if (!r.sorted) {
        // Stable: of two tests with one name (an error the entry reports), the
        // first registered stays first.
        std::stable_sort(
            r.tests.begin(), r.tests.end(),
            [](const TestDescriptor& a, const TestDescriptor& b) { return a.name < b.name; });
        r.sorted = true;
    }
    return r.tests;
}

}  // namespace test_runner
