// The sync test's cost: roboduel-headless (beside this program) plays the twenty-match
// script once plainly and once under --synctest N, in alternating runs; the figure is the
// processor time (user + system) of the child process, and over_plain the median of each
// pair's ratio.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/exepath.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path script = fs::path(__FILE__).parent_path().parent_path() / "tests" / "rollback" / "twenty_computer_matches.script";

double seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

// Processor seconds of one run of the player with extra arguments, its output thrown
// away; negative when it could not be run or did not end with status 0.
double runSeconds(const std::vector<std::string>& extra)
{
    const std::string tool = (fs::path(executableFilePath()).parent_path() / "roboduel-headless").string();
    std::vector<std::string> args{tool, script.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double median(std::vector<double> v)
{
    std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
    return v[v.size() / 2];
}

void BM_SyncTestOverPlainRun(benchmark::State& state)
{
    const std::string depth = std::to_string(state.range(0));
    std::vector<double> plain, tested, ratios;
    for (auto _ : state) {
        const double p = runSeconds({});
        const double t = runSeconds({"--synctest", depth});
        if (p <= 0 || t <= 0) {
            state.SkipWithError("roboduel-headless could not play the script");
            return;
        }
        plain.push_back(p);
        tested.push_back(t);
        ratios.push_back(t / p);
    }
    state.counters["plain_s"] = median(plain);
    state.counters["synctest_s"] = median(tested);
    state.counters["over_plain"] = median(ratios);
}

} // namespace

BENCHMARK(BM_SyncTestOverPlainRun)->ArgName("depth")->Arg(1)->Arg(8)->Arg(30)->Unit(benchmark::kMillisecond)->Iterations(15);
