#pragma once
// A child program started with its standard output on a pipe, read line by line, that can be
// killed at any moment. The destructor kills and reaps a child that is still running.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace kill_test {

class ChildProcess {
  public:
    using Clock = std::chrono::steady_clock;

    explicit ChildProcess(const std::vector<std::string>& arguments) {
        int pipeEnds[2];
        if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
            throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
        }
        output_ = pipeEnds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        std::vector<char*> argv;
        for (const std::string& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        const int error = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        if (error != 0) {
            ::close(output_);
            throw std::runtime_error("cannot start " + arguments[0] + ": " + std::strerror(error));
        }
        startedAt_ = Clock::now();
    }
    ~ChildProcess() {
        if (!reaped_) {
            Kill();
        }
        ::close(output_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    Clock::time_point startedAt() const { return startedAt_; }

    // The next whole line of output, waiting until deadline; nothing when the deadline passed or
    // the output ended (the child exited).
    std::optional<std::string> NextLine(Clock::time_point deadline) {
        while (lines_.empty() && !ended_) {
            if (!ReadUntil(deadline)) {
                return std::nullopt;
            }
        }
        if (lines_.empty()) {
            return std::nullopt;
        }
        std::string line = std::move(lines_.front());
        lines_.pop_front();
        return line;
    }

    // Reads output until deadline or its end; false when the output ended first.
    bool RunUntil(Clock::time_point deadline) {
        while (!ended_ && ReadUntil(deadline)) {
        }
        return !ended_;
    }

    bool outputEnded() const { return ended_; }
    // The last whole line the child wrote so far, read or not; empty before the first.
    const std::string& lastLine() const { return lastLine_; }
    // Once reaped: the exit status, or nothing when a signal ended the child.
    const std::optional<int>& exitStatus() const { return exitStatus_; }

    // SIGKILL, then reaps. Returns whether the signal ended the child (false: it had exited).
    bool Kill() {
        if (reaped_) {
            return false;
        }
        ::kill(pid_, SIGKILL);
        const int status = Reap();
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // The exit status once the child exits before deadline; otherwise it is killed and the
    // result is nothing.
    std::optional<int> Wait(Clock::time_point deadline) {
        if (RunUntil(deadline)) {
            Kill();
            return std::nullopt;
        }
        Reap();
        return exitStatus_;
    }

  private:
    // One wait for output until deadline; false when the deadline passed.
    bool ReadUntil(Clock::time_point deadline) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() < 0) {
            return false;
        }
        pollfd waiting{output_, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, static_cast<int>(left.count()) + 1);
        if (ready < 0 && errno == EINTR) {
            return true;
        }
        if (ready <= 0) {
            return Clock::now() < deadline;
        }
        char buffer[256];
        const ssize_t count = ::read(output_, buffer, sizeof buffer);
        if (count <= 0) {
            ended_ = count == 0 || errno != EINTR;
            return true;
        }
        pending_.append(buffer, static_cast<std::size_t>(count));
        for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
            lastLine_ = pending_.substr(0, end);
            lines_.push_back(lastLine_);
            pending_.erase(0, end + 1);
        }
        return true;
    }

    int Reap() {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        reaped_ = true;
        if (WIFEXITED(status)) {
            exitStatus_ = WEXITSTATUS(status);
        }
        return status;
    }

    pid_t pid_ = -1;
    int output_ = -1;
    bool reaped_ = false;
    bool ended_ = false;
    std::optional<int> exitStatus_;
    Clock::time_point startedAt_;
    std::string pending_;
    std::string lastLine_;
    std::deque<std::string> lines_;
};

}  // namespace kill_test
