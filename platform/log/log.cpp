/*
 * Hands each log line to a list of shared sinks in one process-wide state, which starts out
 * holding a terminal sink. One mutex guards both changes to the list and the walk over it, so
 * sinks get a line in the order they were added and lines from several threads do not interleave.
 * The capture sink has a mutex of its own, because tests read it without taking the log's lock.
 */
#include "platform/log.h"

#include <algorithm>
#include <atomic>
#include <iostream>

namespace engine {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::shared_ptr<LogSink>> sinks{std::make_shared<TerminalLogSink>()};
    std::atomic<bool> enabled{true};
};

// Built on the first call, so code that logs during static initialisation finds it ready; the
// language makes that construction thread-safe.
LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view line) {
    LogState& state = State();
    // Relaxed is enough: the flag guards no other data.
    if (!state.enabled.load(std::memory_order_relaxed)) {
        return;
    }
    // Held while the sinks write, so a sink must not log or change the sink list from its Write:
    // the mutex is not recursive.
    std::lock_guard lock(state.mutex);
    for (const auto& sink : state.sinks) {
        sink->Write(level, line);
    }
}

void Log::SetEnabled(bool enabled) {
    State().enabled.store(enabled);
}

bool Log::enabled() {
    return State().enabled.load();
}

void Log::AddSink(std::shared_ptr<LogSink> sink) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.sinks.push_back(std::move(sink));
}

void Log::RemoveSink(const std::shared_ptr<LogSink>& sink) {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    // Compares pointers: a sink added twice loses both entries, an unknown one changes nothing.
    std::erase(state.sinks, sink);
}

void Log::ClearSinks() {
    LogState& state = State();
    std::lock_guard lock(state.mutex);
    state.sinks.clear();
}

void TerminalLogSink::Write(LogLevel level, std::string_view line) {
    std::ostream& out = level == LogLevel::Info ? std::cout : std::cerr;
    out << line << '\n';
    out.flush();
}

// Appending keeps the lines of earlier runs.
FileLogSink::FileLogSink(const std::filesystem::path& path) : out_(path, std::ios::app) {}

void FileLogSink::Write(LogLevel, std::string_view line) {
    out_ << line << '\n';
    out_.flush();
}

void CaptureLogSink::Write(LogLevel level, std::string_view line) {
    std::lock_guard lock(mutex_);
    entries_.push_back({level, std::string(line)});
}

std::vector<CaptureLogSink::Entry> CaptureLogSink::entries() const {
    std::lock_guard lock(mutex_);
    return entries_;
}

std::vector<std::string> CaptureLogSink::lines() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const auto& entry : entries_) {
        result.push_back(entry.line);
    }
    return result;
}

bool CaptureLogSink::Contains(std::string_view fragment) const {
    return Count(fragment) > 0;
}

// Counts lines, not occurrences: a line holding the fragment twice adds one.
std::size_t CaptureLogSink::Count(std::string_view fragment) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(entries_.begin(), entries_.end(),
                      [&](const Entry& e) { return e.line.find(fragment) != std::string::npos; }));
}

void CaptureLogSink::Clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

ScopedLogCapture::ScopedLogCapture() : sink_(std::make_shared<CaptureLogSink>()) {
    Log::AddSink(sink_);
}

ScopedLogCapture::~ScopedLogCapture() {
    Log::RemoveSink(sink_);
}

}  // namespace engine
