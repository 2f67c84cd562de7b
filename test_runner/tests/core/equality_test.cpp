// How TR_ASSERT_EQ and TR_ASSERT_NE compare: the values' own operator==
// wherever they have one, item by item only where they have none; and the
// line that a failed equality of long sequences or maps adds.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "test_runner/assertions.hpp"

namespace equality_cases {

// Items and a tag: its defaulted operator== compares both.
struct Tagged {
    std::vector<int> items;
    std::string tag;
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
    bool operator==(const Tagged&) const = default;
};
std::string debug_text(const Tagged& value) {
    return value.tag;
}

// Equal whatever the order of its items.
struct Bag {
    std::vector<int> items;
    auto begin() const { return items.begin(); }
    auto end() const { return items.end(); }
    friend bool operator==(const Bag& a, const Bag& b) {
        return std::multiset<int>(a.begin(), a.end()) == std::multiset<int>(b.begin(), b.end());
    }
};

}  // namespace equality_cases

namespace test_runner {
namespace {

using equality_cases::Bag;
using equality_cases::Tagged;

std::string failure_of(void (*fn)()) {
    try {
        fn();
    } catch (const TestFailure& failure) {
        return failure.message();
    }
    return "<no failure>";
}

// Each of these failed before the values' own operator== was used: a path
// iterates to paths, so comparing it item by item never ended (the stack
// overflowed and the process died); two equal hashed sets iterate in orders
// of their own; and a type whose operator== looks beyond its items passed
// when it differed, or failed when it was equal.
TEST(Equality, UsesTheValuesOwnOperator) {
    const std::vector<std::pair<const char*, void (*)()>> passing = {
        {"path", [] { TR_ASSERT_EQ(std::filesystem::path("a/b"), std::filesystem::path("a/b")); }},
        {"paths in a vector",
         [] {
             TR_ASSERT_EQ((std::vector<std::filesystem::path>{"a", "b/c"}),
                          (std::vector<std::filesystem::path>{"a", "b/c"}));
         }},
        {"path against a text", [] { TR_ASSERT_EQ(std::filesystem::path("a/b"), "a/b"); }},
        {"different paths",
         [] { TR_ASSERT_NE(std::filesystem::path("a"), std::filesystem::path("b")); }},
        {"hashed sets",
         [] {
             std::unordered_set<int> left;
             std::unordered_set<int> right;
             for (int i = 0; i < 100; ++i) {
                 left.insert(i);
                 right.insert(99 - i);
             }
             TR_ASSERT_EQ(left, right);
         }},
        {"hashed maps",
         [] {
             std::unordered_map<int, int> left;
             std::unordered_map<int, int> right;
             for (int i = 0; i < 100; ++i) {
                 left.emplace(i, i);
                 right.emplace(99 - i, 99 - i);
             }
             TR_ASSERT_EQ(left, right);
         }},
        {"own operator== that ignores order",
         [] {
             TR_ASSERT_EQ((Bag{{1, 2}}), (Bag{{2, 1}}));
         }},
        {"own operator== beyond the items",
         [] {
             TR_ASSERT_NE((Tagged{{1}, "a"}), (Tagged{{1}, "b"}));
         }},
        // Where there is none, item by item.
        {"against a braced list", [] { TR_ASSERT_EQ((std::vector<std::string>{"a"}), {"a"}); }},
        {"vectors of different item types",
         [] {
             TR_ASSERT_EQ((std::vector<std::size_t>{1, 2}), (std::vector<int>{1, 2}));
         }},
        {"a set against a braced list",
         [] {
             TR_ASSERT_EQ((std::set<int>{2, 1}), {1, 2});
         }},
    };
    for (const auto& [name, fn] : passing) {
        EXPECT_EQ(failure_of(fn), "<no failure>") << name;
    }
    EXPECT_EQ(failure_of([] {
                  TR_ASSERT_EQ((Tagged{{1, 2}, "first"}), (Tagged{{1, 2}, "second"}));
              }),
              "assertion `left == right` failed\n  left: first\n right: second");
    EXPECT_EQ(failure_of(
                  [] { TR_ASSERT_NE((std::unordered_set<int>{1}), (std::unordered_set<int>{1})); }),
              "assertion `left != right` failed\n  left: [1]\n right: [1]");
}

// Sequences and maps whose texts are too long to compare at a glance get a
// line after " right:"; short ones, and other values, get none.
TEST(Equality, FirstDifferenceOfLongSequencesAndMaps) {
    struct Case {
        const char* name;
        void (*fn)();
        std::string note;  // the failure's last line; empty: no note
    };
    const std::vector<Case> cases = {
        {"an item differs",
         [] {
             TR_ASSERT_EQ((std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}),
                          {10, 11, 12, 13, 14, 99, 16, 17, 18, 19, 20});
         },
         "first difference at index 5"},
        {"a prefix: the length of the shorter one",
         [] {
             TR_ASSERT_EQ((std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}),
                          {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
         },
         "first difference at index 10"},
        {"texts in a vector",
         [] {
             TR_ASSERT_EQ((std::vector<std::string>{"alpha", "beta", "gamma", "delta", "epsilon"}),
                          {"alpha", "beta", "gamma", "delta", "zeta"});
         },
         "first difference at index 4"},
        {"a value differs",
         [] {
             TR_ASSERT_EQ((std::map<std::string, int>{{"apples", 1}, {"pears", 2}, {"plums", 3}}),
                          (std::map<std::string, int>{{"apples", 1}, {"pears", 5}, {"plums", 3}}));
         },
         R"(first difference at key "pears")"},
        {"a key on the right only, before the left's",
         [] {
             TR_ASSERT_EQ((std::map<std::string, int>{{"apples", 1}, {"pears", 2}, {"plums", 3}}),
                          (std::map<std::string, int>{
                              {"apples", 1}, {"oranges", 2}, {"pears", 2}, {"plums", 3}}));
         },
         R"(first difference at key "oranges")"},
        {"a key on the left only, at the end",
         [] {
             TR_ASSERT_EQ(
                 (std::map<int, std::string>{{1, "one"}, {2, "two"}, {3, "three"}, {4, "four"}}),
                 (std::map<int, std::string>{{1, "one"}, {2, "two"}, {3, "three"}}));
         },
         "first difference at key 4"},
        {"hashed maps: a key the other lacks",
         [] {
             TR_ASSERT_EQ((std::unordered_map<std::string, int>{{"the first key", 1},
                                                                {"the second key", 2}}),
                          (std::unordered_map<std::string, int>{{"the first key", 1}}));
         },
         R"(first difference at key "the second key")"},
        {"short sequences: none",
         [] {
             TR_ASSERT_EQ((std::vector<int>{1, 2}), {1, 3});
         },
         ""},
        {"hashed sets, whose order means nothing: none",
         [] {
             TR_ASSERT_EQ((std::unordered_set<std::string>{"first item", "second item"}),
                          (std::unordered_set<std::string>{"first item", "third item"}));
         },
         ""},
        {"not equal: none",
         [] {
             TR_ASSERT_NE((std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}),
                          {10, 11, 12, 13, 14, 15, 16, 17, 18, 19});
         },
         ""},
    };
    for (const Case& c : cases) {
        const std::string failure = failure_of(c.fn);
        const std::string last_line = failure.substr(failure.rfind('\n') + 1);
        if (c.note.empty()) {
            EXPECT_TRUE(last_line.starts_with(" right: ")) << c.name << "\n" << failure;
        } else {
            EXPECT_EQ(last_line, c.note) << c.name;
        }
    }
}

}  // namespace
}  // namespace test_runner
