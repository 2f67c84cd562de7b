// The process a death check starts.
#include "program/death_child.hpp"

#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>

#include <string>
#include <vector>

#include "run/test_run.hpp"

namespace test_runner {

namespace {

// The test's events go nowhere: the check judges the process by how it ends.
class NoEvents final : public RunEvents {
public:
    IoStatus test_start(const TestDescriptor& /*desc*/) override { return {}; }
    IoStatus test_timeout(const TestDescriptor& /*desc*/) override { return {}; }
    IoStatus test_result(CompletedTest /*test*/) override { return {}; }
};

constexpr int EXIT_FAILED = 101;

}  // namespace

std::optional<DeathChildSetting> take_death_child_setting(const Environment& env) {
    static std::string value;
    const std::optional<std::string> read = env.get(DEATH_CHECK_SETTING);
    if (!read)
        return std::nullopt;
    value = *read;  // the setting keeps a view of the test's name
    ::unsetenv(std::string(DEATH_CHECK_SETTING).c_str());
    DeathChildSetting setting;
    if (!parse_death_child_setting(value, &setting))
        return std::nullopt;
    return setting;
}

int run_death_child(const DeathChildSetting& setting, std::span<const TestDescriptor> tests) {
    // It ends with the thread of the check that waits for it: a worker process
    // ended under it takes it along.
    (void)::prctl(PR_SET_PDEATHSIG, SIGKILL);
    become_death_child(setting);
    const TestDescriptor* test = nullptr;
    for (const TestDescriptor& candidate : tests) {
        if (candidate.name == setting.test)
            test = &candidate;
    }
    if (test == nullptr) {
        death_check_test_not_found();
        return EXIT_FAILED;
    }
    RunSettings settings;
    settings.body.capture = false;
    settings.ignore_cleared = true;
    NoEvents events;
    RunEnd end;
    const std::vector<const TestDescriptor*> one = {test};
    (void)run_tests(one, settings, events, &end);
    death_check_not_reached();
    return 0;
}

}  // namespace test_runner
