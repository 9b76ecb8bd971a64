// Number conversion against the C++ standard library's std::to_chars and
// std::from_chars, each pair on the same 8,192 seeded inputs in one run:
//
//   es24      ES24.16E3 field of a binary64      std::to_chars scientific, 16
//   es15      ES15.8E2 field of a binary32       std::to_chars(float) scientific, 8
//   f20       F20.10 field, values below 1e8     std::to_chars fixed, 10
//   digits17  17 significant digits (engine)     std::to_chars scientific, 16
//   read17    "%.16e" text to binary64           std::from_chars
//   read_short  "3.14"-style text to binary64    std::from_chars
//   read_int  integer text to binary64           std::from_chars
//   i12_out   I12 of an INTEGER(4)               std::to_chars, right-justified in 12
//   i12_in    I12 field to INTEGER(4)            blanks skipped, std::from_chars
//
// The samples are bench_common.h's, two seeds each.  Timing: the pairs
// interleave on a shared machine, so read the ratios of the medians, which
// the end of the run prints:
//   cvt_vs_std_bench --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true
//
// Instructions: `--count` converts every input once per side, each pass
// dumped apart under callgrind, and prints nothing itself:
//   valgrind --tool=callgrind --callgrind-out-file=cvs.out cvt_vs_std_bench --count
//   grep -h -E '^(desc: Trigger|summary)' cvs.out.*
// (each "summary" over 8,192 is the instructions per value of that pass,
// the loop and the call of the conversion included).

#include <benchmark/benchmark.h>
#include <valgrind/callgrind.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_common.h"
#include "kestle/cvt_int.h"
#include "kestle/cvt_real.h"
#include "kestle/cvtas.h"
#include "kestle/cvtas_parse.h"

namespace {

constexpr size_t count = 2 * bench::value_count;   // 8,192: a power of two, cycled through

// ---- inputs -------------------------------------------------------------------

// The shared samples, 4,096 a seed: two seeds each.
template <class T>
std::vector<T> twice(std::vector<T> (*make)(uint64_t), uint64_t seed) {
    std::vector<T> v = make(seed), more = make(seed + 1000);
    v.insert(v.end(), more.begin(), more.end());
    return v;
}

std::vector<double> whole_range_doubles() { return twice(bench::whole_range_doubles, 42); }
std::vector<float> whole_range_floats() { return twice(bench::whole_range_floats, 44); }
std::vector<double> doubles_below_1e8() {
    return twice(+[](uint64_t seed) { return bench::doubles_below(1e8, seed); }, 43);
}

// Every digit count, both signs.
std::vector<int32_t> integers() {
    std::mt19937 rng(12);
    std::vector<int32_t> v(count);
    for (int32_t &x : v) x = static_cast<int32_t>(rng()) >> (rng() % 32);
    return v;
}

// Texts laid out contiguously, each with its length.
struct Texts {
    std::string chars;
    std::vector<uint32_t> at, len;
    void add(const char *s, size_t n) {
        at.push_back(static_cast<uint32_t>(chars.size()));
        len.push_back(static_cast<uint32_t>(n));
        chars.append(s, n);
        chars.push_back('\0');
    }
    const char *text(size_t i) const { return chars.data() + at[i]; }
};

Texts seventeen_digit_texts() {
    Texts t;
    for (const double d : whole_range_doubles()) {
        char buf[40];
        t.add(buf, static_cast<size_t>(snprintf(buf, sizeof buf, "%.16e", d)));
    }
    return t;
}

// One to three digits, the point, one to four digits: "3.14", "271.8".
Texts short_texts() {
    std::mt19937_64 rng(45);
    Texts t;
    while (t.len.size() < count) {
        const int idigits = 1 + static_cast<int>(rng() % 3), fdigits = 1 + static_cast<int>(rng() % 4);
        static constexpr int tens[5] = {1, 10, 100, 1000, 10000};
        const int ip = static_cast<int>(rng() % tens[idigits]), fp = static_cast<int>(rng() % tens[fdigits]);
        char buf[16];
        t.add(buf, static_cast<size_t>(snprintf(buf, sizeof buf, "%d.%0*d", ip, fdigits, fp)));
    }
    return t;
}

Texts integer_texts() {
    Texts t;
    for (const int32_t x : integers()) {
        char buf[16];
        t.add(buf, static_cast<size_t>(snprintf(buf, sizeof buf, "%d", x)));
    }
    return t;
}

Texts i12_fields() {
    Texts t;
    for (const int32_t x : integers()) {
        char buf[16];
        snprintf(buf, sizeof buf, "%12d", x);
        t.add(buf, 12);
    }
    return t;
}

const std::vector<double> doubles = whole_range_doubles();
const std::vector<float> floats = whole_range_floats();
const std::vector<double> fixed_doubles = doubles_below_1e8();
const std::vector<int32_t> ints = integers();
const Texts texts17 = seventeen_digit_texts();
const Texts texts_short = short_texts();
const Texts texts_int = integer_texts();
const Texts fields_i12 = i12_fields();

// ---- the conversions, one input each ----------------------------------------------

using namespace kestle::cvt_real;

char out[64];
int32_t start_, end_, exponent_, class_, status_;
char *end_ptr;

constexpr uint32_t read_options = CVTAS_IN_EXTENDED | CVTAS_IN_WHOLE_TEXT;   // nearest-even, the whole text

double read_ours(const Texts &t, size_t i) {
    return cvtas_a_to_t(t.text(i), static_cast<int32_t>(t.len[i]), read_options, 0, 0, &end_ptr, &status_);
}

double read_std(const Texts &t, size_t i) {
    double d = 0;
    std::from_chars(t.text(i), t.text(i) + t.len[i], d);
    return d;
}

struct Side {
    const char *name;
    int64_t (*one)(size_t i);
};

struct Row {
    const char *name;
    Side ours, theirs;
};

const Row rows[] = {
    {"es24",
     {"kestle", [](size_t i) -> int64_t {
          return cvt_ieee_t_to_text(&doubles[i], 24, 0, 16, 0, 3, es | exp_digits | round_enable, out);
      }},
     {"std_to_chars", [](size_t i) -> int64_t {
          return std::to_chars(out, out + 64, doubles[i], std::chars_format::scientific, 16).ptr - out;
      }}},
    {"es15",
     {"kestle", [](size_t i) -> int64_t {
          return cvt_ieee_s_to_text(&floats[i], 15, 0, 8, 0, 2, es | exp_digits | round_enable, out);
      }},
     {"std_to_chars", [](size_t i) -> int64_t {
          return std::to_chars(out, out + 64, floats[i], std::chars_format::scientific, 8).ptr - out;
      }}},
    {"f20",
     {"kestle", [](size_t i) -> int64_t {
          return cvt_ieee_t_to_text(&fixed_doubles[i], 20, 0, 10, 0, 0, f_form | round_enable, out);
      }},
     {"std_to_chars", [](size_t i) -> int64_t {
          return std::to_chars(out, out + 64, fixed_doubles[i], std::chars_format::fixed, 10).ptr - out;
      }}},
    {"digits17",
     {"kestle", [](size_t i) -> int64_t {
          return cvtas_t_to_a(17, 0, 0x40000001u, out, &start_, &end_, &exponent_, &class_, &status_, doubles[i]) -
                 out;
      }},
     {"std_to_chars", [](size_t i) -> int64_t {
          return std::to_chars(out, out + 64, doubles[i], std::chars_format::scientific, 16).ptr - out;
      }}},
    {"read17",
     {"kestle", [](size_t i) -> int64_t { return static_cast<int64_t>(read_ours(texts17, i)); }},
     {"std_from_chars", [](size_t i) -> int64_t { return static_cast<int64_t>(read_std(texts17, i)); }}},
    {"read_short",
     {"kestle", [](size_t i) -> int64_t { return static_cast<int64_t>(read_ours(texts_short, i)); }},
     {"std_from_chars", [](size_t i) -> int64_t { return static_cast<int64_t>(read_std(texts_short, i)); }}},
    {"read_int",
     {"kestle", [](size_t i) -> int64_t { return static_cast<int64_t>(read_ours(texts_int, i)); }},
     {"std_from_chars", [](size_t i) -> int64_t { return static_cast<int64_t>(read_std(texts_int, i)); }}},
    {"i12_out",
     {"kestle", [](size_t i) -> int64_t { return cvt_integer_to_text(ints[i], 12, 1, 0, out); }},
     {"std_to_chars", [](size_t i) -> int64_t {
          char digits[12];
          const int n = static_cast<int>(std::to_chars(digits, digits + 12, ints[i]).ptr - digits);
          memset(out, ' ', static_cast<size_t>(12 - n));
          memcpy(out + 12 - n, digits, static_cast<size_t>(n));
          return n;
      }}},
    {"i12_in",
     {"kestle", [](size_t i) -> int64_t {
          int32_t r;
          return cvt_text_to_integer(fields_i12.text(i), 12, kestle::cvt_int::blanks_ignored, &r) + r;
      }},
     {"std_from_chars", [](size_t i) -> int64_t {
          const char *p = fields_i12.text(i), *e = p + 12;
          while (p < e && *p == ' ') ++p;
          int32_t r = 0;
          std::from_chars(p, e, r);
          return r;
      }}},
};

void run(benchmark::State &state, const Side *side) {
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(side->one(i));
        benchmark::ClobberMemory();
        i = (i + 1) & (count - 1);
    }
}

// Every input once, for the instruction counts.
[[gnu::noinline]] int64_t pass(const Side &side) {
    int64_t sum = 0;
    for (size_t i = 0; i < count; ++i) sum += side.one(i);
    return sum;
}

void count_instructions() {
    for (const Row &r : rows) {
        for (const Side *s : {&r.ours, &r.theirs}) {
            benchmark::DoNotOptimize(pass(*s));   // lazy binding and first touches outside the count
            const std::string name = std::string(r.name) + "/" + s->name;
            CALLGRIND_ZERO_STATS;
            benchmark::DoNotOptimize(pass(*s));
            CALLGRIND_DUMP_STATS_AT(name.c_str());
        }
    }
}

// The console report, then each row's ratio of the medians (of the means
// without repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &r : runs) {
            if (r.aggregate_name == "median" || (r.aggregate_name.empty() && r.repetitions <= 1))
                times_[r.run_name.function_name] = r.GetAdjustedCPUTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n%-12s %12s %12s %8s\n", "row", "kestle ns", "std ns", "ratio");
        for (const Row &r : rows) {
            const auto a = times_.find(std::string(r.name) + "/" + r.ours.name);
            const auto b = times_.find(std::string(r.name) + "/" + r.theirs.name);
            if (a == times_.end() || b == times_.end()) continue;
            std::printf("%-12s %12.2f %12.2f %8.3f\n", r.name, a->second, b->second, a->second / b->second);
        }
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char **argv) {
    if (argc > 1 && strcmp(argv[1], "--count") == 0) {
        count_instructions();
        return 0;
    }
    for (const Row &r : rows) {
        for (const Side *s : {&r.ours, &r.theirs})
            benchmark::RegisterBenchmark((std::string(r.name) + "/" + s->name).c_str(), run, s);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
