/*
 * Serializes what rako prints, so that lines from several threads don't mix and a progress line
 * never stays in front of other text. The public printing methods take the lock, erase the drawn
 * progress line where there is one, and write through the methods ending in Locked, which expect
 * the lock to be held. A failed write to standard output is remembered, and the hook for it runs
 * after the lock has been released.
 */
#include "output.h"

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <vector>

#include "RAKO.h"
#include "names.h"

#ifdef _WIN32
#  include <io.h>
#  define RAKO_ISATTY _isatty
#  define RAKO_FILENO _fileno
#else
#  include <unistd.h>
#  define RAKO_ISATTY isatty
#  define RAKO_FILENO fileno
#endif

namespace rako::cli {

// Standard error is the stream tested, since the progress line is drawn there; standard output may
// be piped meanwhile.
Output::Output() : terminal_(RAKO_ISATTY(RAKO_FILENO(stderr)) != 0) {}

void Output::SetStep(const std::string& step, int line) {
    std::lock_guard<std::mutex> g(lock_);
    step_ = step;
    step_line_ = line;
}

std::string Output::JsonLine(const char* type, const Fields& fields) {
    Fields all{{"type", std::string(type)}, {"schema", kJsonSchema}};
    all.insert(all.end(), fields.begin(), fields.end());
    return to_json(all);
}

void Output::Result(const char* type, const std::string& text, const Fields& fields) {
    bool closed = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        ClearProgressLocked();
        // JSON is tested before quiet, so --quiet drops only the line for people and a program
        // still gets its results.
        if (json_) {
            Fields all;
            if (!step_.empty()) all.emplace_back("step", step_);
            if (step_line_ > 0) all.emplace_back("script_line", int64_t(step_line_));
            all.insert(all.end(), fields.begin(), fields.end());
            closed = PrintStdoutLocked(JsonLine(type, all));
        } else if (!quiet_) {
            closed = PrintStdoutLocked(text);
        }
    }
    // Called outside the locked block: the mutex is not recursive, so a hook that printed through
    // this object would otherwise deadlock.
    ClosedIf(closed);
}

void Output::ReportFailure(const std::string& where, const Failure& f) {
    bool closed = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        ClearProgressLocked();
        std::string head = "rako: " + where + ": " + f.what();
        if (f.library_status)
            head += " (" + library_status_name(*f.library_status) + ": " + RAKO_StatusText(*f.library_status) + ")";
        PrintStderrLocked(head);
        Fields fields{{"step", where}, {"message", std::string(f.what())}, {"exit", int64_t(f.exit)}};
        if (f.library_status) fields.emplace_back("library_status", library_status_name(*f.library_status));
        if (f.record && !f.record->Empty()) {
            const ErrorRecord& r = *f.record;
            PrintStderrLocked("rako:   command " + message_code_name(r.command) + ", remote status " +
                              remote_status_name(r.status));
            // A record gathers the reports of one command, and two of them
            // (a verification's and the entry's) often say the same.
            std::vector<std::string> shown;
            std::istringstream lines(r.detail);
            for (std::string line; std::getline(lines, line);) {
                // Lines "A", "B", "A" come out as "A", "B". The search is over all lines shown so
                // far, not just the previous one.
                if (line.empty() || std::find(shown.begin(), shown.end(), line) != shown.end()) continue;
                shown.push_back(line);
                PrintStderrLocked("rako:   " + line);
            }
            fields.emplace_back("command", message_code_name(r.command));
            fields.emplace_back("remote_status", remote_status_name(r.status));
            std::string detail;
            // Built from the lines already shown, so the JSON detail has the same lines, without
            // blanks and repeats, as standard error.
            for (const std::string& line : shown) detail += (detail.empty() ? "" : "\n") + line;
            fields.emplace_back("detail", detail);
        }
        if (json_) closed = PrintStdoutLocked(JsonLine("error", fields));
    }
    ClosedIf(closed);
}

void Output::UsageError(const std::string& message) {
    bool closed = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        ClearProgressLocked();
        PrintStderrLocked("rako: " + message);
        PrintStderrLocked("Try 'rako --help'.");
        if (json_)
            closed = PrintStdoutLocked(JsonLine(
                "error", {{"step", std::string("usage")}, {"message", message}, {"exit", int64_t(Exit::Usage)}}));
    }
    ClosedIf(closed);
}

void Output::MessageBox(const std::string& text, const std::string& status) {
    bool closed = false;
    {
        std::lock_guard<std::mutex> g(lock_);
        ClearProgressLocked();
        PrintStderrLocked("rako: the IDE shows a message (" + status + "): " + text);
        if (json_) closed = PrintStdoutLocked(JsonLine("message-box", {{"remote_status", status}, {"text", text}}));
    }
    ClosedIf(closed);
}

void Output::Notice(const std::string& text) {
    if (!trace_) return;
    std::lock_guard<std::mutex> g(lock_);
    ClearProgressLocked();
    PrintStderrLocked("rako: " + text);
}

void Output::TraceLine(const char* text, int length) {
    std::lock_guard<std::mutex> g(lock_);
    ClearProgressLocked();
    // The precision limits the read to length bytes, so the text needs no terminating zero.
    std::fprintf(stderr, "%.*s\n", length, text);
}

void Output::Progress(const std::string& text, int percent) {
    // A unique_lock, because the JSON branch must release it before it calls ClosedIf.
    std::unique_lock<std::mutex> g(lock_);
    if (json_) {
        Fields f{{"text", text}};
        // A negative percent means that the share done is unknown: the field is left out here, and
        // the bar below.
        if (percent >= 0) f.emplace_back("percent", int64_t(percent));
        const bool closed = PrintStdoutLocked(JsonLine("progress", f));
        g.unlock();
        ClosedIf(closed);
        return;
    }
    if (quiet_) return;
    if (!terminal_) {
        // Piped: each new step once, no redrawing.
        if (!text.empty() && text != last_progress_text_) PrintStderrLocked(text);
        // Keeping the text makes calls that change only the percentage print nothing. EndProgress
        // clears it, so the next operation may print the same text again.
        last_progress_text_ = text;
        return;
    }
    std::string line = text;
    if (percent >= 0) {
        constexpr int kBar = 20;
        // At 47 percent this is 47 * 20 / 100 = 9 marks and 11 blanks. Without the clamp, a value
        // above 100 would make kBar - filled negative, and the cast to size_t would turn that into
        // a huge length.
        int filled = std::clamp(percent, 0, 100) * kBar / 100;
        line += " [" + std::string(size_t(filled), '#') + std::string(size_t(kBar - filled), ' ') + "] " +
                std::to_string(percent) + "%";
    }
    DrawLocked(line);
}

void Output::Status(const std::string& text) {
    std::lock_guard<std::mutex> g(lock_);
    if (terminal_ && !json_ && !quiet_) DrawLocked(text);
}

void Output::DrawLocked(const std::string& line) {
    std::string padded = line;
    // Blanks cover the rest of a longer line before it: 22 characters drawn over 30 get 8 blanks.
    if (padded.size() < progress_width_) padded.append(progress_width_ - padded.size(), ' ');
    std::fprintf(stderr, "\r%s", padded.c_str());
    std::fflush(stderr);
    // The length without padding is enough, as the cells beyond it are blank already.
    progress_width_ = line.size();
}

void Output::EndProgress() {
    std::lock_guard<std::mutex> g(lock_);
    ClearProgressLocked();
    last_progress_text_.clear();
}

void Output::ClearProgressLocked() {
    // With nothing drawn, no carriage return is written, which keeps piped standard error free of
    // them.
    if (progress_width_ == 0) return;
    std::fprintf(stderr, "\r%s\r", std::string(progress_width_, ' ').c_str());
    std::fflush(stderr);
    progress_width_ = 0;
}

bool Output::PrintStdoutLocked(const std::string& line) {
    // Returning false here as well is what limits the hook to one call: only the write that finds
    // the stream closed returns true.
    if (stdout_closed_) return false;
    std::fputs((line + "\n").c_str(), stdout);
    // Whoever follows the output (a CI log, a test) sees each line as it
    // happens, also through a pipe.
    std::fflush(stdout);
    // Tested after the flush, because a buffered write may not show its error until the data is
    // sent on.
    if (!std::ferror(stdout)) return false;
    stdout_closed_ = true;
    return true;
}

void Output::ClosedIf(bool closed_now) {
    if (closed_now && closed_hook_) closed_hook_();
}

void Output::PrintStderrLocked(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace rako::cli
