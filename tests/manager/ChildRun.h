// A run of the update child program (UpdateChild.cpp) in a process of its own, for the
// tests that need a second process or one they can kill.
#pragma once

#include "UpdateTestSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace BvTest {

// A run of the child program; its standard output goes to a file.
class TChildRun {
public:
    TChildRun(const std::vector<std::string>& args, const std::vector<std::string>& env,
              const std::string& outFile)
        : out_(outFile) {
        std::vector<std::string> argv = {BV_UPDATE_CHILD};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> cargs;
        for (auto& a : argv)
            cargs.push_back(a.data());
        cargs.push_back(nullptr);
        std::vector<std::string> environment = env;
        for (char** e = environ; *e; ++e)
            environment.push_back(*e);
        std::vector<char*> cenv;
        for (auto& e : environment)
            cenv.push_back(e.data());
        cenv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, (outFile + ".err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_EQ(0, posix_spawn(&pid_, cargs[0], &actions, nullptr, cargs.data(), cenv.data()));
        posix_spawn_file_actions_destroy(&actions);
    }
    ~TChildRun() {
        if (pid_ > 0 && !done_) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }
    pid_t Pid() const { return pid_; }
    // The exit code, or 128 + the signal that ended it.
    int Wait() {
        if (!done_) {
            int status = 0;
            waitpid(pid_, &status, 0);
            Ended(status);
        }
        return code_;
    }
    void Ended(int status) {
        done_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    bool Done() const { return done_; }
    void Kill() {
        kill(pid_, SIGKILL);
        Wait();
    }
    std::string Output() const {
        return ReadWholeFile(out_) +
               (fs::exists(out_ + ".err") ? ReadWholeFile(out_ + ".err") : "");
    }

private:
    std::string out_;
    pid_t pid_ = -1;
    bool done_ = false;
    int code_ = -1;
};

} // namespace BvTest
