// One ingest run over a generated table, for a parent process to read the peak memory of.
//
// Usage: ingest_peak_memory ROWS register|ingest
// Both modes build the table and the existing list; "ingest" then runs one ingest. Prints,
// as one JSON object, the rows' footprint, the resident size just before the run and the
// outcome's sizes; the parent takes the process's peak from outside, so the run's own peak
// is that peak less the size before the run.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "ingest_dataset.hpp"
#include "row_footprint.hpp"
#include "sync/github_ingest.hpp"

namespace gi = service::sync::github_ingest;

namespace {

// VmRSS of /proc/self/status, in bytes.
std::size_t resident_bytes() {
    std::ifstream status("/proc/self/status");
    std::string field;
    while (status >> field) {
        if (field == "VmRSS:") {
            std::size_t kib = 0;
            status >> kib;
            return kib * 1024;
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s ROWS register|ingest\n", argv[0]);
        return 2;
    }
    const auto rows = static_cast<std::size_t>(std::strtoull(argv[1], nullptr, 10));
    const bool ingest = std::string_view(argv[2]) == "ingest";

    bench::IngestDataset data = bench::make_ingest_dataset(rows);
    const std::size_t footprint = bench::rows_footprint(data.rows);
    const gi::InMemoryRowSource source =
        gi::InMemoryRowSource{}.with_rows("recipients", "main", std::move(data.rows));

    const std::size_t before_run = resident_bytes();
    std::size_t recipients = 0;
    std::size_t warnings = 0;
    std::size_t keys[3] = {0, 0, 0};
    if (ingest) {
        const auto outcome = gi::run_ingest(source, {"recipients", "main"}, data.existing);
        if (!outcome) {
            std::fprintf(stderr, "the fetch failed\n");
            return 1;
        }
        recipients = outcome->recipients.size();
        warnings = outcome->warnings.size();
        keys[0] = outcome->new_keys.size();
        keys[1] = outcome->changed_keys.size();
        keys[2] = outcome->removed_keys.size();
    }
    std::printf(
        "{\"rows\": %zu, \"footprint_bytes\": %zu, \"resident_before_run\": %zu, "
        "\"existing\": %zu, \"recipients\": %zu, \"warnings\": %zu, \"new\": %zu, "
        "\"changed\": %zu, \"removed\": %zu}\n",
        rows, footprint, before_run, data.existing.size(), recipients, warnings, keys[0], keys[1],
        keys[2]);
    return 0;
}
