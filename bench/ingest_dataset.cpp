// Generated rows shaped like the recipient table.
#include "ingest_dataset.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace bench {
namespace {

// splitmix64: fast, and the same sequence on every machine.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    // The state moves only by the addition; the mixing works on the copy z. Sums and products wrap
    // modulo 2^64, as unsigned arithmetic does.
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // 0 <= result < bound
    std::size_t below(std::size_t bound) { return static_cast<std::size_t>(next() % bound); }
    // Uses up one draw whatever the percentage; 0 is never true and 100 always is.
    bool chance(unsigned percent) { return below(100) < percent; }
    // N must not be zero, since below() takes the remainder by it. The reference points into the
    // caller's array.
    template <class T, std::size_t N>
    const T& pick(const std::array<T, N>& items) {
        return items[below(N)];
    }

private:
    // Every draw advances this one state, so adding, dropping or moving a draw changes all the
    // data generated after it.
    std::uint64_t state_;
};

constexpr std::array<std::string_view, 16> FIRST_NAMES{
    "Alex",  "Maria",   "Jordan", "Priya", "Chen",   "Fatima", "Lukas", "Sofia",
    "Kwame", "Isabela", "Mateo",  "Yuki",  "Olivia", "Arjun",  "Nadia", "Theodore"};
constexpr std::array<std::string_view, 16> LAST_NAMES{
    "Johnson",   "Garcia", "Nakamura", "Okafor", "Schmidt",  "Rossi",  "Kowalski", "Silva",
    "Fernandez", "Nguyen", "Andersen", "Haddad", "Petrovic", "Murphy", "Dubois",   "Mensah"};
constexpr std::array<std::string_view, 6> PURPOSES{
    "Daily wear",  "Computer work and reading",
    "Sports",      "Driving at night, anti-glare coating requested",
    "Backup pair", "Sunglasses with prescription lenses for outdoor use"};
// The palette's names, plus values that fall back to the default colour.
constexpr std::array<std::string_view, 10> COLOR_NAMES{
    "BLUE", "GREEN", "YELLOW", "ORANGE", "RED", "PINK", "PURPLE", "GRAY", "Teal", "blue"};
constexpr std::array<std::string_view, 8> PRODUCTS{
    "Aviator Classic",  "Round Metal",     "Clubmaster Optics", "Wayfarer Ease",
    "Titanium Rimless", "Blue Light Lens", "Kids Flex Frame",   "Polarized Clip-On"};
// Parallel to PRODUCTS: product_lists uses one index for both arrays, so the order and length must
// match.
constexpr std::array<std::string_view, 8> PRODUCT_HANDLES{
    "aviator-classic",  "round-metal",     "clubmaster-optics", "wayfarer-ease",
    "titanium-rimless", "blue-light-lens", "kids-flex-frame",   "polarized-clip-on"};

constexpr std::string_view HEX_DIGITS = "0123456789abcdef";
constexpr std::string_view LOGIN_DIGITS = "0123456789abcdefghijklmnopqrstuvwxyz";

std::string hex_text(Random& random, std::size_t length) {
    std::string text(length, '0');
    for (char& c : text)
        c = HEX_DIGITS[random.below(16)];
    return text;
}

// The first digit is 1 to 9, so the number has no leading zero. The length must be at least 1,
// because text[0] is written unconditionally.
std::string digits(Random& random, std::size_t length) {
    std::string text(length, '0');
    text[0] = static_cast<char>('1' + random.below(9));
    for (std::size_t i = 1; i < length; ++i)
        text[i] = static_cast<char>('0' + random.below(10));
    return text;
}

// The row number in base 36: what makes every login and title unique.
std::string unique_suffix(std::size_t index) {
    std::string text;
    // The body runs once even for index 0, which gives "0". Remainders come lowest digit first,
    // hence the insertion at the front: 100 gives 's' (28), then '2', so "2s".
    do {
        text.insert(text.begin(), LOGIN_DIGITS[index % 36]);
        index /= 36;
    } while (index != 0);
    return text;
}

std::string login(Random& random, std::size_t index) {
    std::string name(random.pick(FIRST_NAMES));
    if (random.chance(50)) {
        name += random.chance(50) ? "-" : "";
        name += random.pick(LAST_NAMES);
    }
    name += random.chance(30) ? "-dev" : "";
    return name + unique_suffix(index);
}

std::string profile_url(Random& random, const std::string& user) {
    switch (random.below(8)) {
        case 0:
            return "https://github.com/" + user + "/";
        case 1:
            return "  https://www.GitHub.com/" + user;
        case 2:
            return "http://github.com/" + user;
        default:
            return "https://github.com/" + user;
    }
}

std::string rx_value(Random& random) {
    std::string text = random.chance(80) ? "-" : "+";
    // Quarter steps from 0.00 to 7.75.
    text +=
        std::to_string(random.below(8)) + "." + std::array{"00", "25", "50", "75"}[random.below(4)];
    // The optional second part has no "00" choice, so it runs from -0.25 to -2.75, and the last
    // number from 5 to 180 in steps of 5. For example, draws of 1, 1 and 17 append " -1.50 x 90".
    if (random.chance(60)) {
        text += " -" + std::to_string(random.below(3)) + "." +
                std::array{"25", "50", "75"}[random.below(3)];
        text += " x " + std::to_string(5 * (1 + random.below(36)));
    }
    return text;
}

// One to four products, some with stray spaces or an empty item, as people type them.
std::pair<std::string, std::string> product_lists(Random& random) {
    std::string names;
    std::string urls;
    const std::size_t count = 1 + random.below(4);
    for (std::size_t i = 0; i < count; ++i) {
        // Drawn with replacement, so a list can name the same product twice.
        const std::size_t product = random.below(PRODUCTS.size());
        if (i != 0) {
            names += random.chance(70) ? ", " : " ,";
            urls += ",";
        }
        names += PRODUCTS[product];
        urls += "https://shop.example.com/products/";
        urls += PRODUCT_HANDLES[product];
    }
    // Only the names get the trailing separator; the URL list keeps exactly one entry per product.
    if (random.chance(10))
        names += ", ";
    return {std::move(names), std::move(urls)};
}

// Each column is decided by its own draw. None of them is Title or github_profile_url, so what
// make_row chose for the key stays untouched.
void add_optional_columns(Random& random, gi::SourceRow& row, const std::string& user,
                          const std::string& person) {
    auto& columns = row.columns;
    if (random.chance(50)) {
        std::string handle = user;
        for (char& c : handle)
            c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        // At most 12 + 1 + 2 = 15 characters: "alex-garcia-dev3f" with digits 47 becomes
        // "alex-garcia-_47".
        columns.emplace("discord_username", handle.substr(0, 12) + "_" + digits(random, 2));
    }
    if (random.chance(50))
        columns.emplace("discord_user_id", digits(random, 18));
    if (random.chance(50))
        columns.emplace("avatar_hash", (random.chance(20) ? "a_" : "") + hex_text(random, 32));
    if (random.chance(50))
        columns.emplace("avatar_gh_sha", hex_text(random, 40));
    if (random.chance(50)) {
        columns.emplace("Shopify Profile URL",
                        random.chance(10)
                            ? std::string(" ")
                            : "https://shop.example.com/account/" + digits(random, 13));
    }
    if (random.chance(50))
        columns.emplace("Purpose", std::string(random.pick(PURPOSES)));
    if (random.chance(50))
        columns.emplace("Purpose_color", std::string(random.pick(COLOR_NAMES)));
    if (random.chance(50))
        columns.emplace("Vision Rx - OD", rx_value(random));
    if (random.chance(50))
        columns.emplace("Vision Rx - OS", rx_value(random));
    if (random.chance(50)) {
        auto [names, urls] = product_lists(random);
        columns.emplace("product_names", std::move(names));
        // One product list in ten comes without its URLs, about 5 % of all rows.
        if (random.chance(90))
            columns.emplace("product_shopify_urls", std::move(urls));
    } else if (random.chance(4)) {
        // A person's name where URLs belong: 4 % of the rows without products, so about 2 % of all
        // rows.
        columns.emplace("product_shopify_urls", person);
    }
}

gi::SourceRow make_row(Random& random, std::size_t index) {
    gi::SourceRow row;
    row.id = "rec" + hex_text(random, 14);
    // Both names are drawn before the branches below, whether or not the row ends up using them.
    // The index in each keeps rows distinct although the name tables are small.
    const std::string user = login(random, index);
    const std::string person = std::string(random.pick(FIRST_NAMES)) + " " +
                               std::string(random.pick(LAST_NAMES)) + " " + unique_suffix(index);
    if (random.chance(10)) {
        // No key: no Title or a blank one, and no profile URL or one off GitHub.
        switch (random.below(3)) {
            case 0:
                row.columns.emplace("Title", "   ");
                break;
            case 1:
                row.columns.emplace("github_profile_url", "https://gitlab.com/" + user);
                break;
            default:
                break;
        }
    } else if (random.chance(55)) {
        // 55 % of the remaining 90 %, so about half of all rows, have a GitHub URL, and 45 % of
        // those a Title as well. The other 40 % or so have only a Title.
        row.columns.emplace("github_profile_url", profile_url(random, user));
        if (random.chance(45))
            row.columns.emplace("Title", person);
    } else {
        row.columns.emplace("Title", random.chance(10) ? " " + person + " " : person);
    }
    // Rows without a key get these columns too, so they are not simply empty.
    add_optional_columns(random, row, user, person);
    return row;
}

// Fisher-Yates from the back: position i - 1 swaps with one of the first i records, possibly
// itself. An empty or single-record list is left alone without a draw.
void shuffle(Random& random, std::vector<gi::Recipient>& records) {
    for (std::size_t i = records.size(); i > 1; --i)
        std::swap(records[i - 1], records[random.below(i)]);
}

}  // namespace

// One generator serves the rows and then the shuffle. Rows are drawn in index order, so with the
// same seed a smaller table equals the beginning of a larger one.
IngestDataset make_ingest_dataset(std::size_t row_count, std::uint64_t seed) {
    Random random(seed);
    IngestDataset data;
    // rows_footprint counts the vector's capacity, so spare room from repeated growth would show
    // up in its figure.
    data.rows.reserve(row_count);
    for (std::size_t i = 0; i < row_count; ++i)
        data.rows.push_back(make_row(random, i));

    // Starts as an exact copy of what the rows map to, so the records left alone below are the
    // unchanged ones.
    data.existing = gi::map_rows(data.rows).first;
    for (std::size_t i = 0; i < data.existing.size(); ++i) {
        gi::Recipient& record = data.existing[i];
        // Goes by position, so the shares are exact for whole groups of twenty: 1000 records give
        // 150 changed, 150 removed and 700 untouched.
        switch (i % 20) {
            case 0:
            case 1:
            case 2:  // changed: the Discord name moved on since
                // Both branches leave a value unlike the incoming one: a present name grows by a
                // letter, a missing one is filled in.
                record.discord_username = record.discord_username ? *record.discord_username + "x"
                                                                  : std::string("former_name");
                break;
            case 3:
            case 4:
            case 5:  // removed: the key is no longer in the table, the row's key is new
                record.key += "-gone";
                break;
            default:
                break;
        }
    }
    // Has to follow the loop, which picks records by position; the altered ones are then spread
    // over the list.
    shuffle(random, data.existing);
    return data;
}

}  // namespace bench
