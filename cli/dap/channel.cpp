/*
 * Numbers, logs and writes messages to the client, and keeps the time-stamped traffic log. Send
 * takes the channel's lock and, inside it, the log's.
 */
#include "channel.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "framing.h"

namespace rako::dap {

// Invalid UTF-8 is replaced; the default handler would throw.
std::string dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

TrafficLog::TrafficLog(const std::string& file) {
    if (!file.empty()) out_.open(file, std::ios::out | std::ios::trunc | std::ios::binary);
}

void TrafficLog::Write(const char* direction, std::string_view text) {
    if (!out_.is_open()) return;
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    char stamp[32];
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::snprintf(stamp, sizeof stamp, "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms));
    // Keeps lines from different threads whole.
    std::lock_guard<std::mutex> g(lock_);
    out_ << stamp << ' ' << direction << ' ' << text << '\n';
    out_.flush();
}

bool Channel::Send(Json message) {
    std::lock_guard<std::mutex> g(lock_);
    if (gone_) return false;
    // Numbered under the lock that also covers the write, so numbers reach the stream in rising
    // order.
    message["seq"] = ++seq_;
    const std::string body = dump(message);
    log_.Write("->", body);
    // One failed write closes the channel for good; later messages are neither numbered nor
    // logged.
    if (!stream_.Write(frame(body))) gone_ = true;
    return !gone_;
}

}  // namespace rako::dap
