// The first pass over the command line.
#include "cli/argument_reader.hpp"

#include <cstddef>
#include <string_view>

#include "core/utf8_lossy.hpp"

namespace test_runner {

namespace {

// Sorts the arguments into one list of texts per option and a list of free arguments, in one
// left-to-right pass that stops at the first syntax fault. An option's list is picked by using its
// OptionId as an index, so the ids must match the rows of the option table. The lookup methods
// only read these lists and rely on read_arguments having sized them. Repeats are checked after
// the pass, so a syntax fault is reported ahead of a repeat that stands before it.
std::size_t index_of(OptionId id) {
    return static_cast<std::size_t>(id);
}

ArgumentError unrecognized(std::string_view name) {
    return {"Unrecognized option: '" + std::string(name) + "'"};
}

ArgumentError missing_value(std::string_view name) {
    return {"Argument to option '" + std::string(name) + "' missing"};
}

ArgumentError unexpected_value(std::string_view name) {
    return {"Option '" + std::string(name) + "' does not take an argument"};
}

}  // namespace

bool ReadArguments::given(OptionId id) const {
    return !values[index_of(id)].empty();
}

// The pointer refers into this object, so it must not outlive it. For a repeatable option it gives
// the first occurrence.
const std::string* ReadArguments::value(OptionId id) const {
    const auto& entries = values[index_of(id)];
    return entries.empty() ? nullptr : &entries.front();
}

const std::vector<std::string>& ReadArguments::all_values(OptionId id) const {
    return values[index_of(id)];
}

std::variant<ReadArguments, ArgumentError> read_arguments(std::span<const std::string> args) {
    ReadArguments read;
    read.values.resize(option_table().size());

    std::size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg.starts_with("--")) {
            const std::string_view body = arg.substr(2);
            const std::size_t equals = body.find('=');
            // Without "=", equals is npos and substr takes the whole body as the name.
            const std::string_view name = body.substr(0, equals);
            const OptionDefinition* option = find_long_option(name);
            if (option == nullptr)
                return unrecognized(name);
            auto& entries = read.values[index_of(option->id)];
            if (equals != std::string_view::npos) {
                if (!option->takes_value)
                    return unexpected_value(name);
                // Only the first "=" splits: "--skip=a=b" stores "a=b". "--skip=" stores an empty
                // text, which still counts as given.
                entries.emplace_back(body.substr(equals + 1));
            } else if (option->takes_value) {
                if (i + 1 == args.size())
                    return missing_value(name);
                // Advancing i here consumes the value, so the loop does not read it again as an
                // option, even if it is "--".
                entries.push_back(args[++i]);
            } else {
                // The empty entry records the occurrence; given() and the repeat check count
                // entries and ignore their text.
                entries.emplace_back();
            }
            continue;
        }
        if (arg.size() > 1 && arg.front() == '-') {
            const std::string_view group = arg.substr(1);
            for (std::size_t k = 0; k < group.size(); ++k) {
                const OptionDefinition* option = find_short_option(group[k]);
                if (option == nullptr) {
                    // Named as the character it is, not as its first byte; an
                    // invalid byte is named U+FFFD, so the message stays text.
                    const std::size_t length = utf8_character_length(group, k);
                    return unrecognized(decode_utf8_lossy(group.substr(k, length)));
                }
                auto& entries = read.values[index_of(option->id)];
                if (!option->takes_value) {
                    entries.emplace_back();
                    continue;
                }
                if (k + 1 < group.size()) {
                    // The rest is taken unchanged, so unlike the long form a leading "=" stays
                    // part of the value.
                    entries.emplace_back(group.substr(k + 1));
                } else {
                    if (i + 1 == args.size())
                        return missing_value(group.substr(k, 1));
                    entries.push_back(args[++i]);
                }
                // The remaining letters were the value, so they must not be read as further
                // options.
                break;
            }
            continue;
        }
        read.free.push_back(args[i]);
    }
    // Adds what follows "--". If there was none, i already equals args.size() and nothing is
    // added.
    for (; i < args.size(); ++i)
        read.free.push_back(args[i]);

    for (const OptionDefinition& option : option_table()) {
        if (!option.repeatable && read.all_values(option.id).size() > 1) {
            return ArgumentError{"Option '" + std::string(option_display_name(option)) +
                                 "' given more than once"};
        }
    }
    return read;
}

}  // namespace test_runner
