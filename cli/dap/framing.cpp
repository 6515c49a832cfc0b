/*
 * Cuts a byte stream into messages, each behind a Content-Length header, and builds such messages
 * for sending. Next takes at most one message from the buffer and keeps a parsed header until its
 * body is complete. An error in a header is final, because the start of the next message is then
 * unknown.
 */
#include "framing.h"

#include <cctype>

namespace rako::dap {

namespace {

// Header names match in any case. The casts matter because tolower is undefined for negative char
// values.
bool same_field(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Digits only, and no more than the largest body allowed.
std::optional<size_t> parse_length(std::string_view s) {
    // Twelve digits cannot overflow a 64-bit size_t; ReadHeader applies the real limit.
    if (s.empty() || s.size() > 12) return std::nullopt;
    size_t n = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + size_t(c - '0');
    }
    return n;
}

}  // namespace

std::optional<std::string> FrameReader::Next() {
    if (!error_.empty()) return std::nullopt;
    if (!body_length_) {
        if (!ReadHeader()) return std::nullopt;
    }
    // For "Content-Length: 5" the header ends at 17, body_at_ is 21, and the body is taken once
    // the buffer holds 26 bytes.
    if (buffer_.size() - body_at_ < *body_length_) return std::nullopt;
    std::string body = buffer_.substr(body_at_, *body_length_);
    // Bytes of the next message stay in the buffer for the next call.
    buffer_.erase(0, body_at_ + *body_length_);
    body_length_.reset();
    return body;
}

bool FrameReader::ReadHeader() {
    // Only the header's room is searched, so a body that arrives in many
    // pieces is not searched again each time.
    const size_t end = std::string_view(buffer_).substr(0, kMaxHeaderBytes + 4).find("\r\n\r\n");
    if (end == std::string::npos) {
        // Up to this size the blank line may still arrive, so false without an error means wait.
        if (buffer_.size() > kMaxHeaderBytes + 4)
            error_ = "message header longer than " + std::to_string(kMaxHeaderBytes) + " bytes";
        return false;
    }
    std::optional<size_t> length;
    std::string_view header(buffer_.data(), end);
    while (!header.empty()) {
        size_t eol = header.find("\r\n");
        std::string_view line = header.substr(0, eol);
        header = eol == std::string_view::npos ? std::string_view() : header.substr(eol + 2);
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            error_ = "malformed header line";
            return false;
        }
        // Other fields are skipped but still need a colon. If Content-Length is repeated, the last
        // one counts.
        if (!same_field(trimmed(line.substr(0, colon)), "Content-Length")) continue;
        length = parse_length(trimmed(line.substr(colon + 1)));
        if (!length) {
            error_ = "bad Content-Length";
            return false;
        }
    }
    if (!length) {
        error_ = "message header without Content-Length";
        return false;
    }
    // Checked before the body is awaited, so an oversized message is refused from its header
    // alone.
    if (*length > kMaxBodyBytes) {
        error_ = "message of " + std::to_string(*length) + " bytes is larger than " + std::to_string(kMaxBodyBytes);
        return false;
    }
    body_at_ = end + 4;
    body_length_ = length;
    return true;
}

std::string frame(std::string_view body) {
    // The length counts bytes, not characters.
    std::string out = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    out.append(body);
    return out;
}

}  // namespace rako::dap
