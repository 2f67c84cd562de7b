// Throughput of the row mapping, the change computation and a whole ingest run over
// generated tables of 1k to 1M rows.
#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ingest_dataset.hpp"
#include "sync/github_ingest.hpp"

namespace {

namespace gi = service::sync::github_ingest;

const gi::SourceLocator LOCATOR{.first = "recipients", .second = "main"};

// One table size at a time: the rows live only in the source, as they would in a run.
struct Table {
    std::size_t row_count = 0;
    gi::InMemoryRowSource source;
    std::vector<gi::Recipient> incoming;
    std::vector<gi::Recipient> existing;

    const std::vector<gi::SourceRow>& rows() const {
        return source.rows_by_locator.begin()->second;
    }
};

// Benchmarks run size by size, so the table of the previous size is dropped before the
// next one is built (the 1M table takes more than a gigabyte).
const Table& table_of(std::size_t row_count) {
    static std::unique_ptr<Table> current;
    if (!current || current->row_count != row_count) {
        current.reset();
        auto table = std::make_unique<Table>();
        bench::IngestDataset data = bench::make_ingest_dataset(row_count);
        table->row_count = row_count;
        table->incoming = gi::map_rows(data.rows).first;
        table->existing = std::move(data.existing);
        table->source =
            gi::InMemoryRowSource{}.with_rows(LOCATOR.first, LOCATOR.second, std::move(data.rows));
        current = std::move(table);
    }
    return *current;
}

// The result is released outside the timed part: the caller's business, not the operation's.
template <class Operation>
void timed_loop(benchmark::State& state, std::size_t row_count, Operation operation) {
    for (auto _ : state) {
        {
            auto result = operation();
            benchmark::DoNotOptimize(result);
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(row_count));
}

void map_rows_bench(benchmark::State& state, std::size_t row_count) {
    const Table& table = table_of(row_count);
    timed_loop(state, row_count, [&] { return gi::map_rows(table.rows()); });
}

void compute_changes_bench(benchmark::State& state, std::size_t row_count) {
    const Table& table = table_of(row_count);
    timed_loop(state, row_count,
               [&] { return gi::compute_changes(table.existing, table.incoming); });
}

// The floor under run_ingest: the fetch's deep copy of the rows and its release, which a run
// does too (timed together here, as the run releases its copy before it returns).
void fetch_copy_bench(benchmark::State& state, std::size_t row_count) {
    const Table& table = table_of(row_count);
    for (auto _ : state) {
        auto rows = table.source.fetch_rows(LOCATOR.first, LOCATOR.second);
        if (!rows)
            state.SkipWithError("the fetch failed");
        benchmark::DoNotOptimize(rows);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(row_count));
}

void run_ingest_bench(benchmark::State& state, std::size_t row_count) {
    const Table& table = table_of(row_count);
    timed_loop(state, row_count, [&] {
        auto outcome = gi::run_ingest(table.source, LOCATOR, table.existing);
        if (!outcome)
            state.SkipWithError("the fetch failed");
        return outcome;
    });
}

}  // namespace

int main(int argc, char** argv) {
    constexpr std::array<std::size_t, 4> SIZES{1'000, 10'000, 100'000, 1'000'000};
    for (const std::size_t rows : SIZES) {
        const std::string suffix = "/" + std::to_string(rows);
        for (const auto& [name, function] : {std::pair{"map_rows", &map_rows_bench},
                                             std::pair{"compute_changes", &compute_changes_bench},
                                             std::pair{"run_ingest", &run_ingest_bench},
                                             std::pair{"fetch_copy", &fetch_copy_bench}}) {
            benchmark::RegisterBenchmark((name + suffix).c_str(), function, rows)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->MinTime(0.2)
                ->ReportAggregatesOnly(true);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
