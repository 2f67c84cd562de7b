// Tests that end the process or never end, for a supervised run: a stack
// overflow, exit(), a reply that never comes; and a test that passes.
#include <condition_variable>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include "test_runner/test_runner.hpp"

namespace {

struct Folder {
    std::string name;
    const Folder* parent = nullptr;
};

std::string path_of(const Folder& folder) {
    if (folder.parent == nullptr)
        return folder.name;
    return path_of(*folder.parent) + "/" + folder.name;
}

}  // namespace

TR_TEST(names_a_folder) {
    const Folder root{"root"};
    const Folder docs{"docs", &root};
    TR_ASSERT_EQ(path_of(docs), "root/docs");
}

TR_TEST(names_a_folder_in_a_cycle) {
    Folder a{"a"};
    const Folder b{"b", &a};
    a.parent = &b;
    std::cout << "naming b\n";
    std::cout << path_of(b) << "\n";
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
