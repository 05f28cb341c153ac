/*
 * Starts the program as a child process with a rebuilt argument list and environment, waits for it
 * to end, and hands back its exit code and both output streams. The output goes to files rather
 * than pipes, so the parent can simply wait however much the child writes, and reads them only
 * after the exit. A counter kept across calls gives each run its own pair of file names.
 */
#pragma once
// Runs the real clearlot binary for the command-line tests: its own
// environment (some variables dropped, some set), no standard input, and its
// standard output and error caught in files under a scratch folder.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace test_support {

struct RunResult {
    // Stays -1 when the program could not be started; `err` then holds the reason.
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// `drop` lists variable-name prefixes such as "HOME="; `set` holds "NAME=VALUE" entries added after.
inline RunResult RunClearlot(const std::vector<std::string>& args, const std::vector<std::string>& drop,
                             const std::vector<std::string>& set, const std::filesystem::path& scratch) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string kv = *e;
        bool keep = true;
        // Matching is by prefix, so the '=' matters: "HOME=" leaves HOMEPAGE=1 in place, while
        // "HOME" would drop it too.
        for (const std::string& d : drop)
            if (kv.rfind(d, 0) == 0) keep = false;
        if (keep) env.push_back(kv);
    }
    env.insert(env.end(), set.begin(), set.end());
    std::vector<std::string> argvStore{CLEARLOT_BINARY};
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    // These pointers reach into argvStore and env, so both must be complete by now: a later
    // push_back could move the strings.
    std::vector<char*> argv, envp;
    for (auto& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    static int runs = 0;
    std::filesystem::create_directories(scratch);
    std::string outPath = (scratch / ("stdout-" + std::to_string(runs))).string();
    // The counter moves on only here, so both files of a run share one number.
    std::string errPath = (scratch / ("stderr-" + std::to_string(runs++))).string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    RunResult r;
    int rc = posix_spawn(&pid, CLEARLOT_BINARY, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so rc and not errno goes to strerror.
    if (rc != 0) {
        r.err = std::string("posix_spawn failed: ") + std::strerror(rc);
        return r;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    // As a shell reports it: exit(2) gives 2, a death by signal 9 gives 128 + 9 = 137.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = ReadAll(outPath);
    r.err = ReadAll(errPath);
    return r;
}

}  // namespace test_support
