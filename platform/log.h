#pragma once
// The engine's log: whole lines, written unchanged, from any thread.

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Info, Warning, Error };

// A destination for log lines. Write is called under the log's lock, one whole line at a time.
class LogSink {
  public:
    virtual ~LogSink() = default;
    virtual void Write(LogLevel level, std::string_view line) = 0;
};

class Log {
  public:
    static void Info(std::string_view line) { Write(LogLevel::Info, line); }
    static void Warning(std::string_view line) { Write(LogLevel::Warning, line); }
    static void Error(std::string_view line) { Write(LogLevel::Error, line); }
    static void Write(LogLevel level, std::string_view line);

    // The global switch: while off, nothing reaches any sink.
    static void SetEnabled(bool enabled);
    static bool enabled();

    static void AddSink(std::shared_ptr<LogSink> sink);
    static void RemoveSink(const std::shared_ptr<LogSink>& sink);
    // Drops every sink, the terminal one included.
    static void ClearSinks();
};

// Standard output for Info, standard error for warnings and errors.
class TerminalLogSink final : public LogSink {
  public:
    void Write(LogLevel level, std::string_view line) override;
};

class FileLogSink final : public LogSink {
  public:
    explicit FileLogSink(const std::filesystem::path& path);
    void Write(LogLevel level, std::string_view line) override;

  private:
    std::ofstream out_;
};

// Keeps every line for tests to read back.
class CaptureLogSink final : public LogSink {
  public:
    struct Entry {
        LogLevel level;
        std::string line;
    };

    void Write(LogLevel level, std::string_view line) override;
    std::vector<Entry> entries() const;
    std::vector<std::string> lines() const;
    bool Contains(std::string_view fragment) const;
    std::size_t Count(std::string_view fragment) const;
    void Clear();

  private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

// Installs a capture sink for its lifetime.
class ScopedLogCapture {
  public:
    ScopedLogCapture();
    ~ScopedLogCapture();
    ScopedLogCapture(const ScopedLogCapture&) = delete;
    ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

    CaptureLogSink& sink() { return *sink_; }
    bool Contains(std::string_view fragment) const { return sink_->Contains(fragment); }
    std::size_t Count(std::string_view fragment) const { return sink_->Count(fragment); }
    std::vector<std::string> lines() const { return sink_->lines(); }

  private:
    std::shared_ptr<CaptureLogSink> sink_;
};

}  // namespace engine
