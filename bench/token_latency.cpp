// The run-time loop's whole work between the token's end key and the result
// being delivered: the token files x.lb/x.pr written, the DTW comparer's match
// of the token against every reference (reading the files back), and the
// result file written; at 10, 100 and 500 references, for each of the three
// warping methods, in a folder on the work folder's disk and in one on a
// tmpfs (/dev/shm).
//
// The present path (the comparer's window hidden, so nothing is drawn; the
// result file written whole without a flush to disk) against the plain
// reference of the path as it was (the comparer drawing its pictures as if
// its window were shown; the result file flushed to disk before its rename).
// Both give the same word at the same score, checked before anything is
// timed.  The ratios on the disk are of wall time, since a flush waits for
// the disk and not for the processor; on the tmpfs nothing waits, and its
// ratios are of CPU time (steadier on a loaded machine).  Then the present
// path's latency per word in wall time, median and 90th percentile of single
// deliveries.
#include <benchmark/benchmark.h>

#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "BenchRatio.h"
#include "common/DataTree.h"
#include "common/FileNames.h"
#include "common/ModuleState.h"
#include "common/ResultFile.h"
#include "common/WordSetFile.h"
#include "timewarp/DtwSession.h"

namespace {

using namespace talvor;
using namespace talvor::timewarp;

constexpr int kFeatures = 8;  // c1 to c8, as the main road ticks them
constexpr int kTokenFrames = 55;
const std::vector<std::string> kDigits = {"zero", "one", "two", "three", "four",
                                          "five", "six", "seven", "eight", "nine"};
const int kReferenceCounts[] = {10, 100, 500};
const char kMethods[] = {kMethodGeneral, kMethodItakura, kMethodLinear};

const char* methodName(char m)
{
    return m == kMethodGeneral ? "band" : m == kMethodItakura ? "Itakura" : "linear";
}

std::vector<float> randomFrames(std::mt19937* rng, int frames)
{
    std::normal_distribution<float> v(0.0f, 1.0f);
    std::vector<float> out(std::size_t(frames) * kFeatures);
    for (float& x : out)
        x = v(*rng);
    return out;
}

// Where the program folders go: "disk", a folder beside this program (in the
// work folder), and "tmpfs", /dev/shm when it is one.
struct Medium {
    std::string name;
    std::string folder;
};

std::vector<Medium> media()
{
    std::vector<Medium> out;
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    out.push_back({"disk", ec ? std::string(".") : self.parent_path().string()});
    struct statfs fs{};
    constexpr long kTmpfsMagic = 0x01021994;
    if (::statfs("/dev/shm", &fs) == 0 && long(fs.f_type) == kTmpfsMagic)
        out.push_back({"tmpfs", "/dev/shm"});
    else
        std::printf("/dev/shm is not a tmpfs here: the tmpfs figures are left out\n");
    return out;
}

// The result file as it was written before: whole, and flushed to disk
// before its rename.
bool writeResultFileFlushed(const std::string& programFolder, const std::string& name, const std::string& word,
                            std::string* error)
{
    const std::string path = resultFilePath(programFolder, name, error);
    std::string text;
    if (path.empty() || !resultFileText(word, &text) || !resultFileProblem(path).empty())
        return false;
    return writeFileWhole(path, text, error, FileFlush::ToDisk);
}

// The DTW comparer configured on a program folder for "Speak & Recognize
// (DTW)" with one method, its window shown throughout (the path as it was) or
// never (as now).  Each path has its own, so that neither pays for pictures
// the other left to be drawn when the window shows again.
class Comparer {
public:
    Comparer(const std::string& dir, char method, bool shown)
    {
        InitDtwDefaults(m_state);
        m_state.appPath = dir;
        m_session = std::make_unique<timewarp::DtwSession>(m_state, m_module);
        std::vector<std::int16_t> flags(20, 0);
        for (int j = 0; j < kFeatures; ++j)
            flags[std::size_t(j)] = 1;
        bool modal = false;
        if (!m_session->LoadMode(8, "digits", "dtw", kFeatures, flags, {"refs"}, "") ||
            !m_session->LoadDTW(&modal)) {
            std::fprintf(stderr, "the DTW comparer refused its set-up\n");
            std::exit(1);
        }
        m_state.store.method = method;
        m_session->setShown(shown);
    }

    // The token files matched: the recognised word's index (-1 for none) and
    // its score.
    std::pair<int, float> recognise()
    {
        std::int32_t index = -1;
        if (!m_session->GetRecogWord(index))
            index = -1;
        return {index, m_state.store.best.score};
    }

private:
    DtwComparerState m_state;
    ModuleState m_module;
    std::unique_ptr<timewarp::DtwSession> m_session;
};

// A program folder with `references` random references in one word set, a
// comparer on it for each path, and a token.
class Workload {
public:
    Workload(const std::string& parent, int references, char method)
    {
        std::string pattern = parent + "/talvor-bench-XXXXXX";
        m_dir = ::mkdtemp(pattern.data()) ? pattern : "";
        DataTree tree(m_dir);
        std::string error;
        if (m_dir.empty() || !tree.createVocabulary("digits", kDigits, &error) ||
            !tree.createWorkFolder("digits", "dtw", &error)) {
            std::fprintf(stderr, "cannot make the program folder in %s: %s\n", parent.c_str(), error.c_str());
            std::exit(1);
        }
        m_work = tree.workFolder("digits", "dtw");
        std::mt19937 rng(3);
        std::vector<WordSetEntry> words;
        std::vector<float> values;
        for (int k = 0; k < references; ++k) {
            const int frames = 40 + k % 30;
            words.push_back({k, k % 10, frames, 0});
            const auto v = randomFrames(&rng, frames);
            values.insert(values.end(), v.begin(), v.end());
        }
        if (!writeWordSet(joinPath(m_work, "refs.LB"), joinPath(m_work, "refs.PR"), words, kFeatures, values,
                          LabelFileSpacing::WordSet, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            std::exit(1);
        }
        m_token = randomFrames(&rng, kTokenFrames);
        m_now = std::make_unique<Comparer>(m_dir, method, false);
        m_before = std::make_unique<Comparer>(m_dir, method, true);
    }
    ~Workload() { std::filesystem::remove_all(m_dir); }

    // The token written, matched and its word written as the result: now
    // (`before` false) or as before.  The recognised word's index and score.
    std::pair<int, float> deliver(bool before)
    {
        const WordSetEntry word{1, 0, kTokenFrames, 0};
        std::string error;
        std::pair<int, float> best{-1, 0.0f};
        if (writeTokenWordSet(joinPath(m_work, "x.lb"), joinPath(m_work, "x.pr"), word, kFeatures, m_token, &error))
            best = (before ? m_before : m_now)->recognise();
        const int index = best.first;
        const bool written =
            index >= 0 && (before ? writeResultFileFlushed(m_dir, "result.txt", kDigits[std::size_t(index)], &error)
                                  : writeResultFile(m_dir, "result.txt", kDigits[std::size_t(index)], &error));
        if (!written) {
            std::fprintf(stderr, "the result was not delivered: %s\n", error.c_str());
            std::exit(1);
        }
        return best;
    }

private:
    std::string m_dir, m_work;
    std::vector<float> m_token;
    std::unique_ptr<Comparer> m_now, m_before;
};

using Key = std::tuple<std::string, int, char>;  // medium, references, method

std::map<Key, std::unique_ptr<Workload>>& workloads()
{
    static std::map<Key, std::unique_ptr<Workload>> loads;
    return loads;
}

// Every workload, each checked first: both paths give the same word at the
// same score, bit for bit.
void makeWorkloads(const std::vector<Medium>& where)
{
    for (const Medium& m : where)
        for (int references : kReferenceCounts)
            for (char method : kMethods) {
                auto w = std::make_unique<Workload>(m.folder, references, method);
                const auto now = w->deliver(false), before = w->deliver(true);
                if (now.first != before.first || std::memcmp(&now.second, &before.second, sizeof(float)) != 0) {
                    std::fprintf(stderr, "%s, %d references, %s: the two paths gave different results\n",
                                 m.name.c_str(), references, methodName(method));
                    std::exit(1);
                }
                workloads()[{m.name, references, method}] = std::move(w);
            }
    std::printf("both paths give the same word at the same score bit for bit, for every case\n");
}

void BM_TokenToResult(benchmark::State& state, Workload* w, bool before)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(w->deliver(before));
}

// The present path's latency of single deliveries: median and 90th percentile.
void printLatencies()
{
    constexpr int kDeliveries = 101;
    std::printf("\nlatency per word from the token's end key to the result file (wall time, %d deliveries):\n",
                kDeliveries);
    for (const auto& [key, w] : workloads()) {
        const auto& [medium, references, method] = key;
        std::vector<double> ms;
        for (int n = 0; n < kDeliveries; ++n) {
            const double t = bench::wallSeconds();
            benchmark::DoNotOptimize(w->deliver(false));
            ms.push_back((bench::wallSeconds() - t) * 1e3);
        }
        std::printf("  %-5s %3d references, %-7s median %.3f ms, 90th percentile %.3f ms\n", medium.c_str(),
                    references, methodName(method), bench::quantileOf(ms, 0.5), bench::quantileOf(ms, 0.9));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (!bench::initialise(argc, argv))
        return 1;
    makeWorkloads(media());
    std::vector<bench::RatioPair> pairs;
    for (const auto& [key, w] : workloads()) {
        const auto& [medium, references, method] = key;
        const std::string tag = medium + "/" + std::to_string(references) + "/" + methodName(method);
        Workload* load = w.get();
        if (method == kMethodGeneral) {
            benchmark::RegisterBenchmark(("now/" + tag).c_str(), BM_TokenToResult, load, false)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("before/" + tag).c_str(), BM_TokenToResult, load, true)
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime();
        }
        pairs.push_back({"token to result, " + tag + ": before / now",
                         [load] { benchmark::DoNotOptimize(load->deliver(false)); },
                         [load] { benchmark::DoNotOptimize(load->deliver(true)); }, medium == "disk"});
    }
    bench::Ratios ratios(argc, argv, pairs);
    ratios.run(bench::Ratios::Phase::Before);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    ratios.run(bench::Ratios::Phase::After);
    ratios.print();
    if (bench::ratiosWanted(argc, argv))
        printLatencies();
    workloads().clear();
    benchmark::Shutdown();
    return 0;
}
