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
    void set_json(bool json) { json_ = json; }
    bool json() const { return json_; }

    // The version of the JSON lines' schema, in every line as "schema";
    // raised when a field changes meaning or goes.
    static constexpr int64_t kJsonSchema = 1;
    // The step whose results follow ("build", "stdin:3: read"; line: the
    // script's line, 0 outside scripts): named in each JSON result.
    void set_step(const std::string& step, int line);

    // One result: its type names it in JSON ("type" comes first), text is
    // what people read.
    void result(const char* type, const std::string& text, const Fields& fields);
    // A failure with the library's error record when it has one; where is
    // the step it ended ("build", "script:3: read").
    void failure(const std::string& where, const Failure& f);
    void usage_error(const std::string& message);
    // A message box the IDE showed: on stderr, and as a result in JSON.
    void message_box(const std::string& text, const std::string& status);
    // What rako itself does, shown with --trace.
    void notice(const std::string& text);
    void trace_line(const char* text, int length);
    void set_trace(bool on) { trace_ = on; }
    // Quiet: people's results and progress are not printed (failures are).
    void set_quiet(bool on) { quiet_ = on; }

    // Progress of a download or build: on a terminal one line redrawn in
    // place; piped, only the step texts as plain lines; in JSON, objects.
    void progress(const std::string& text, int percent);
    // A status line that only a terminal shows (a build's running counts).
    void status(const std::string& text);
    void end_progress();

    // Called once, on the thread that wrote, when standard output turns out
    // to be closed (its reader has gone, as `| head` does); nothing more is
    // written there.
    void on_closed_output(std::function<void()> hook) { closed_hook_ = std::move(hook); }

  private:
    // Writes one JSON line, or the line as it is, to standard output;
    // true when standard output has just turned out to be closed.
    bool print_stdout_locked(const std::string& line);
    void closed_if(bool closed_now);
    // "type" and "schema", then the fields.
    static std::string json_line(const char* type, const Fields& fields);
    void clear_progress_locked();
    void draw_locked(const std::string& line);
    void print_stderr_locked(const std::string& line);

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
