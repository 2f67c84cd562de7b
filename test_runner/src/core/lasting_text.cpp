// The store behind lasting_text.
#include "core/lasting_text.hpp"

#include <deque>
#include <mutex>
#include <string>

namespace test_runner {

namespace {

struct TextStore {
    std::mutex lock;
    // A deque never moves its elements, so views into short strings (kept
    // inside the string object) stay valid as it grows.
    std::deque<std::string> texts;
};

TextStore& store() {
    // Never destroyed: threads of tests left running when the process ends
    // may still read the texts.
    static auto* instance = new TextStore;
    return *instance;
}

}  // namespace

std::string_view lasting_text(std::string_view text) {
    TextStore& s = store();
    const std::lock_guard guard(s.lock);
    return s.texts.emplace_back(text);
}

}  // namespace test_runner
