#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogType { Info, Warning, Error };

// The engine log. Every line goes to one sink (stderr by default); tests capture it with
// Debug::Capture. Any thread may log (the workers' rare failure lines): the sink is called under a
// lock, one line at a time, on the thread that logs.
class Debug {
 public:
  using Sink = std::function<void(LogType, std::string_view)>;

  static void Log(std::string_view message);
  static void LogWarning(std::string_view message);
  static void LogError(std::string_view message);
  static void Write(LogType type, std::string_view message);

  // Replaces the sink; returns the previous one. An empty sink restores stderr.
  static Sink SetSink(Sink sink);

  // Records every line while alive (and still forwards nothing to stderr).
  class Capture {
   public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    struct Line {
      LogType type;
      std::string text;
    };
    // Read while no worker logs; the calls below may run beside one.
    const std::vector<Line>& lines() const { return lines_; }
    bool Contains(std::string_view fragment) const;
    bool ContainsError(std::string_view fragment) const;
    size_t Count(LogType type) const;
    void Clear();

   private:
    std::vector<Line> lines_;
    Sink previous_;
  };
};

}  // namespace engine
