// Everything rako prints. Results go to standard output, as a line people
// read or, with --json, as one JSON object per line; failures, progress and
// the traffic trace go to standard error. Callable from any thread.
#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "failure.h"
#include "json.h"

namespace rako::cli {

class Output {
  public:
    Output();
    void SetJson(bool json) { json_ = json; }
    bool Json() const { return json_; }

    // The version of the JSON lines' schema, in every line as "schema";
    // raised when a field changes meaning or goes.
    static constexpr int64_t kJsonSchema = 1;
    // The step whose results follow ("build", "stdin:3: read"; line: the
    // script's line, 0 outside scripts): named in each JSON result.
    void SetStep(const std::string& step, int line);

    // One result: its type names it in JSON ("type" comes first), text is
    // what people read.
    void Result(const char* type, const std::string& text, const Fields& fields);
    // A failure with the library's error record when it has one; where is
    // the step it ended ("build", "script:3: read").
    void ReportFailure(const std::string& where, const Failure& f);
    void UsageError(const std::string& message);
    // A message box the IDE showed: on stderr, and as a result in JSON.
    void MessageBox(const std::string& text, const std::string& status);
    // What rako itself does, shown with --trace.
    void Notice(const std::string& text);
    void TraceLine(const char* text, int length);
    void SetTrace(bool on) { trace_ = on; }
    // Quiet: people's results and progress are not printed (failures are).
    void SetQuiet(bool on) { quiet_ = on; }

    // Progress of a download or build: on a terminal one line redrawn in
    // place; piped, only the step texts as plain lines; in JSON, objects.
    void Progress(const std::string& text, int percent);
    // A status line that only a terminal shows (a build's running counts).
    void Status(const std::string& text);
    void EndProgress();

    // Called once, on the thread that wrote, when standard output turns out
    // to be closed (its reader has gone, as `| head` does); nothing more is
    // written there.
    void OnClosedOutput(std::function<void()> hook) { closed_hook_ = std::move(hook); }

  private:
    // Writes one JSON line, or the line as it is, to standard output;
    // true when standard output has just turned out to be closed.
    bool PrintStdoutLocked(const std::string& line);
    void ClosedIf(bool closed_now);
    // "type" and "schema", then the fields.
    static std::string JsonLine(const char* type, const Fields& fields);
    void ClearProgressLocked();
    void DrawLocked(const std::string& line);
    void PrintStderrLocked(const std::string& line);

    std::mutex lock_;
    bool json_ = false;
    bool trace_ = false;
    bool quiet_ = false;
    bool terminal_ = false;
    size_t progress_width_ = 0;  // characters of the progress line on screen
    std::string last_progress_text_;
    bool stdout_closed_ = false;
    std::string step_;
    int step_line_ = 0;
    std::function<void()> closed_hook_;
};

}  // namespace rako::cli
