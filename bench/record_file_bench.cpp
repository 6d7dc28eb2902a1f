#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "io/record_file.hpp"
#include "io/testing.hpp"

namespace {

// A record of so many MiB without a line feed: a sparse file of zero bytes, which reads
// as a written one does, made afresh for each read so that no read finds it cached.
// The record rule reads it to its end; the figure is the time that takes.
void BM_RecordWithoutLineFeed(benchmark::State& state) {
    const std::string name = "/tmp/dukalo-bench-record-" + std::to_string(getpid());
    const off_t size = static_cast<off_t>(state.range(0)) << 20;
    static RecordFile file;
    int64_t reads = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const int fd = open(name.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (fd < 0 || ftruncate(fd, size) != 0) {
            state.SkipWithError("no sparse file");
            break;
        }
        close(fd);
        const int64_t reads_before = file_read_count();
        state.ResumeTiming();
        open_existing(file, Text(name.data(), static_cast<int32_t>(name.size())));
        Field<80> line;
        benchmark::DoNotOptimize(read_record(file, {read_aw(80, line)}, RETURN_END));
        benchmark::DoNotOptimize(read_record(file, {read_aw(80, line)}, RETURN_END));
        close_file(file);
        state.PauseTiming();
        reads += file_read_count() - reads_before;
        std::remove(name.c_str());
        state.ResumeTiming();
    }
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["reads"] = benchmark::Counter(static_cast<double>(reads), benchmark::Counter::kAvgIterations);
    state.counters["peak_rss_kib"] = static_cast<double>(usage.ru_maxrss);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
}
BENCHMARK(BM_RecordWithoutLineFeed)->Arg(64)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
