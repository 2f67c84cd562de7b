// Tests that end the process or never end, for a supervised run: a null
// pointer, exit(), a reply that never comes; and a test that passes.
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <string>

#include "test_runner/test_runner.hpp"

namespace {

struct Entry {
    std::string name;
};

const Entry* find_entry(const std::map<std::string, Entry>& index, const std::string& key) {
    const auto it = index.find(key);
    return it == index.end() ? nullptr : &it->second;
}

}  // namespace

TR_TEST(finds_an_entry) {
    const std::map<std::string, Entry> index = {{"a", {"alpha"}}};
    TR_ASSERT_EQ(find_entry(index, "a")->name, "alpha");
}

TR_TEST(reads_a_missing_entry) {
    const std::map<std::string, Entry> index = {{"a", {"alpha"}}};
    std::cout << "looking up b\n";
    std::cout << find_entry(index, "b")->name << "\n";
}

TR_TEST(stops_on_a_bad_setting) {
    std::cout << "the setting is bad\n";
    std::exit(3);
}

TR_TEST(waits_for_a_reply) {
    std::mutex mutex;
    std::condition_variable reply;
    bool replied = false;
    std::cout << "waiting for the reply\n";
    std::unique_lock<std::mutex> lock(mutex);
    reply.wait(lock, [&] { return replied; });
}
