// The shared fixtures of the program: their registry, their set-up and their
// tear-down.
#include "exec/shared_fixtures.hpp"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

#include "core/captured_stack.hpp"
#include "core/check_binding.hpp"
#include "core/failed_checks.hpp"
#include "exec/failure_report.hpp"
#include "exec/output_capture.hpp"
#include "test_runner/context.hpp"
#include "test_runner/failure.hpp"
#include "test_runner/failure_message.hpp"
#include "test_runner/skip.hpp"

namespace test_runner {

namespace {

// Registrations reach this state through add; shared_fixtures derives the sorted list from it, and
// failed_fixture_of walks that list. The fixtures are held by pointer because ordered keeps bare
// pointers to them, which must stay valid while the owning vector grows.
struct Registry {
    // In the order of registration; complete before main runs.
    std::vector<std::unique_ptr<SharedFixture>> fixtures;
    // The same in the order of set-up, made when first asked for.
    std::vector<SharedFixture*> ordered;
};

// A function-local static is built on the first call, so a registration made during static
// initialization finds it ready whatever the order of the source files.
Registry& registry() {
    static Registry instance;
    return instance;
}

// A type is recognised by the address of its descriptor, not by its name, so every registration
// and look-up of one type must pass the same descriptor object.
SharedFixture* find(const detail::SharedFixtureType& type) {
    for (const auto& fixture : registry().fixtures) {
        if (fixture->type == &type)
            return fixture.get();
    }
    return nullptr;
}

// Registrations of one type merge into a single fixture: registered for suite "a" and then for
// "b", it has one object and two suites. The name and place of the first registration stay.
void add(const detail::SharedFixtureType& type, std::string_view type_name,
         SharedFixture::Scope scope, std::string_view suite, std::source_location where) {
    Registry& r = registry();
    SharedFixture* fixture = find(type);
    if (fixture == nullptr) {
        r.fixtures.push_back(std::make_unique<SharedFixture>());
        fixture = r.fixtures.back().get();
        fixture->type = &type;
        fixture->type_name = type_name;
        fixture->registered_at = where;
        fixture->scope = scope;
    }
    // A type that serves every test serves the suites too.
    fixture->scope = std::min(fixture->scope, scope);
    // A program or runner registration comes with an empty suite and adds none; a repeated suite
    // is kept once. Only views are stored, so the text must outlive the registry.
    if (!suite.empty() &&
        std::find(fixture->suites.begin(), fixture->suites.end(), suite) == fixture->suites.end())
        fixture->suites.push_back(suite);
    // A merge can change a fixture's scope without changing the number of fixtures, which the size
    // test in shared_fixtures would miss; clearing forces a new sort.
    r.ordered.clear();
}

std::string kind_of(const SharedFixture& fixture) {
    switch (fixture.scope) {
        case SharedFixture::Scope::runner:
        case SharedFixture::Scope::program:
            return "the program fixture `" + std::string(fixture.type_name) + "`";
        case SharedFixture::Scope::suites:
            break;
    }
    return "the suite fixture `" + std::string(fixture.type_name) + "`";
}

std::string set_up_note(const SharedFixture& fixture) {
    return "note: the set-up of " + kind_of(fixture) + " failed; " +
           (fixture.scope == SharedFixture::Scope::suites ? "no test of its suite runs"
                                                          : "no test runs");
}

std::string tear_down_note(const SharedFixture& fixture) {
    return "note: the tear-down of " + kind_of(fixture) + " failed, after the last test " +
           (fixture.scope == SharedFixture::Scope::suites ? "of its suite" : "of the run");
}

// Gives the failure its own copy of the addresses, since it outlives the exception being handled.
std::shared_ptr<const CapturedStack> kept(const CapturedStack* stack) {
    return stack == nullptr ? nullptr : std::make_shared<const CapturedStack>(stack->addresses());
}

// Runs the set-up or tear-down as a test's body runs: its output captured, its
// checks counted, whatever it raises caught. Gives its failure, if any.
template <class Fn>
std::optional<SharedFailure> run_shared(const SharedFixture& fixture, bool capture, bool nothrow,
                                        const std::string& note, Fn&& fn) {
    SharedFailure failure;
    bool raised = false;
    std::string context;
    FailedChecks::Summary checks;
    {
        // Declared outside the check binding so that capture is still on while the record is
        // closed; it writes straight into failure.output.
        std::optional<CaptureScope> captured;
        if (capture)
            captured.emplace(failure.output);
        const auto record = std::make_shared<FailedChecks>(fixture.type_name);
        {
            // The inner block ends this binding before the record is closed and its checks are
            // summed up.
            const CheckBinding bound(record);
            std::optional<detail::NothrowChecks> nothrow_checks;
            if (nothrow)
                nothrow_checks.emplace();
            (void)detail::take_unwound_context_lines();
            try {
                fn();
            } catch (const TestFailure& error) {
                (void)detail::take_unwound_context_lines();
                raised = true;
                failure.message = error.message();
                failure.place = error.where();
                failure.stack = kept(error.stack());
                // A TestFailure carries its own context, so the lines gathered during unwinding
                // are dropped above, not added to it.
                context = error.context();
            } catch (const TestSkipped&) {
                (void)detail::take_unwound_context_lines();
                // A skip counts as a failure here, placed at the fixture's registration.
                raised = true;
                failure.message = "a shared fixture cannot skip its tests";
                failure.place = fixture.registered_at;
            } catch (const std::exception& error) {
                raised = true;
                failure.message = error.what();
                failure.place = fixture.registered_at;
                context = detail::take_unwound_context_lines();
            } catch (...) {
                raised = true;
                failure.message = "the fixture threw an exception that is not a std::exception";
                failure.place = fixture.registered_at;
                context = detail::take_unwound_context_lines();
            }
        }
        checks = record->close();
        if (capture)
            failure.output += checks.charged_texts;
    }
    // Success needs both: nothing raised and no failed check. Output captured on the way is then
    // discarded.
    if (!raised && checks.count == 0)
        return std::nullopt;
    // A raised failure keeps its own message and place even when checks failed too; otherwise the
    // count speaks, as in "3 checks failed", at the first failed check.
    if (!raised) {
        failure.message = checks.count == 1 ? std::string("1 check failed")
                                            : std::to_string(checks.count) + " checks failed";
        failure.place = checks.first_place;
        failure.stack = checks.first_stack;
    }
    failure.checks = checks.texts + checks.charged_texts;
    failure.shown = with_context(failure.message, context) + "\n" + note;
    return failure;
}

}  // namespace

bool SharedFixture::serves(std::string_view test_name) const {
    if (scope != Scope::suites)
        return true;
    // The name must continue past "::": suite "math" serves "math::add" and "math::fast::add", but
    // neither "mathematics::add" nor a bare "math::".
    return std::any_of(suites.begin(), suites.end(), [&](std::string_view suite) {
        return test_name.size() > suite.size() + 2 && test_name.starts_with(suite) &&
               test_name.substr(suite.size(), 2) == "::";
    });
}

std::span<SharedFixture* const> shared_fixtures() {
    Registry& r = registry();
    if (r.ordered.size() != r.fixtures.size()) {
        r.ordered.clear();
        for (const auto& fixture : r.fixtures)
            r.ordered.push_back(fixture.get());
        // Relies on the enumerators' order, runner before program before suites; the stable sort
        // keeps registration order within each scope.
        std::stable_sort(
            r.ordered.begin(), r.ordered.end(),
            [](const SharedFixture* a, const SharedFixture* b) { return a->scope < b->scope; });
    }
    return r.ordered;
}

void register_runner_fixture(const detail::SharedFixtureType& type, std::string_view type_name,
                             std::source_location where) {
    add(type, type_name, SharedFixture::Scope::runner, {}, where);
}

void set_up_shared_fixture(SharedFixture& fixture, bool capture) {
    void* object = nullptr;
    fixture.failure = run_shared(fixture, capture, false, set_up_note(fixture),
                                 [&] { object = fixture.type->create(); });
    // If create threw, object is still null and there is nothing to destroy. The result of this
    // destruction is dropped, so the set-up's failure remains the one reported.
    if (fixture.failure && object != nullptr) {
        // Non-fatal checks failed in a constructor that returned: the set-up
        // failed all the same, and the object goes.
        (void)run_shared(fixture, capture, true, {}, [&] { fixture.type->destroy(object); });
        object = nullptr;
    }
    // Published only after create has returned, so a fixture that asks for itself in its own
    // constructor is told that it is not set up.
    fixture.object.store(object);
}

std::optional<SharedFailure> tear_down_shared_fixture(SharedFixture& fixture, bool capture) {
    // Taking the pointer out first means that look-ups during the destructor already find null,
    // and a second tear-down destroys nothing.
    void* object = fixture.object.exchange(nullptr);
    fixture.failure.reset();
    if (object == nullptr)
        return std::nullopt;
    return run_shared(fixture, capture, true, tear_down_note(fixture),
                      [&] { fixture.type->destroy(object); });
}

const SharedFixture* failed_fixture_of(std::string_view test_name) {
    // Reads the list as it stands and never builds it, so shared_fixtures must have been called
    // since the last registration.
    for (const SharedFixture* fixture : registry().ordered) {
        if (fixture->serves(test_name) && fixture->failure)
            return fixture;
    }
    return nullptr;
}

namespace detail {

SharedFixtureRegistration::SharedFixtureRegistration(const SharedFixtureType& type,
                                                     std::string_view type_name,
                                                     std::string_view suite,
                                                     std::source_location where) {
    add(type, type_name,
        suite.empty() ? SharedFixture::Scope::program : SharedFixture::Scope::suites, suite, where);
}

void* shared_fixture_object(const SharedFixtureType& type) {
    const SharedFixture* fixture = find(type);
    // The code below dereferences fixture, so it depends on fail raising instead of returning.
    if (fixture == nullptr)
        fail(
            "test_runner::shared_fixture: no TR_SUITE_FIXTURE or TR_PROGRAM_FIXTURE registers "
            "this type");
    void* object = fixture->object.load();
    // Null before the set-up, after a failed one and once the tear-down has begun.
    if (object == nullptr)
        fail("test_runner::shared_fixture: " + kind_of(*fixture) +
             " is not set up: it serves none of the tests running");
    return object;
}

}  // namespace detail

}  // namespace test_runner
