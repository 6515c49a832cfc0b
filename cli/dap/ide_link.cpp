/*
 * Connects the adapter to the IDE through the RAKO library, turns failed library calls into
 * exceptions and hands the library's callbacks on. Open puts the link into g_link before
 * connecting, because Notify gets no object pointer and finds the link only there; Close clears it
 * again. Notify copies the bytes, so an IdeMessage stays readable after the callback has returned.
 * Check and LastStatus ask the library for its last error, so they belong right after the call
 * that failed.
 */
#include "ide_link.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "../ide_location.h"
#include "../names.h"

namespace rako::dap {

namespace {

// The library's callbacks carry a number, not a pointer; the adapter has
// one connection at a time.
std::atomic<IdeLink*> g_link{nullptr};

}  // namespace

// A lost connection's message has no bytes and so gives 0. memcpy is used because the byte buffer
// promises no alignment for a uint32_t.
uint32_t IdeMessage::Code() const {
    if (bytes.size() < DRWIRE_HEADER_SIZE) return 0;
    uint32_t c = 0;
    std::memcpy(&c, bytes.data() + 4, sizeof c);
    return c;
}

// The length the header claims is capped by what was copied: a claim of 100 with 40 data bytes
// present gives 40.
size_t IdeMessage::DataLength() const {
    if (bytes.size() < DRWIRE_HEADER_SIZE) return 0;
    uint32_t n = 0;
    std::memcpy(&n, bytes.data() + 8, sizeof n);
    return std::min<size_t>(n, bytes.size() - DRWIRE_HEADER_SIZE);
}

IdeLink::IdeLink(std::function<void(IdeMessage)> on_message) : on_message_(std::move(on_message)) {}

IdeLink::~IdeLink() { Close(false); }

void IdeLink::Open(const OpenOptions& o) {
    if (RAKO_Init(0, 0) != RAKO_STATUS_SUCCESS) throw RequestError("cannot start the library");
    // Set before the checks below can throw, so that Close, which the destructor also calls,
    // undoes RAKO_Init after a failed Open.
    initialised_ = true;
    const bool launch = !o.ide.empty();
    if (launch && !cli::path_exists(o.ide)) throw RequestError("cannot launch the IDE: there is no '" + o.ide + "'");
    int32_t port = o.port;
    if (port == 0 && launch) port = cli::free_loopback_port();
    if (port == 0)
        throw RequestError(launch ? "no free TCP port on 127.0.0.1 for the IDE" : "no port given for the IDE");
    // Registered before the call, so a notification that arrives while connecting already finds
    // the link.
    g_link.store(this);
    int32_t h = -1;
    int32_t r = RAKO_OpenConnection("rako-dap", &h, &port, launch ? o.ide.c_str() : nullptr, o.mode, &IdeLink::Notify,
                                    0, o.traffic_log.empty() ? nullptr : o.traffic_log.c_str(), 0, nullptr);
    if (r != RAKO_STATUS_SUCCESS) {
        g_link.store(nullptr);
        throw RequestError(launch ? "cannot launch the IDE '" + o.ide + "' on port " + std::to_string(port)
                                  : "cannot connect to an IDE at 127.0.0.1:" + std::to_string(port) +
                                        ": nothing accepts connections there");
    }
    handle_ = h;
    launched_ = launch;
    port_ = port;
}

void IdeLink::Close(bool terminate) {
    // The exchange makes a second Close, such as the destructor's after an explicit one, see -1
    // and leave the connection alone.
    const int32_t h = handle_.exchange(-1);
    if (h >= 0) RAKO_CloseConnection(h, terminate ? 1 : 0);
    // Cleared only after the connection is closed, so notifications sent during the closing still
    // get through.
    g_link.store(nullptr);
    if (initialised_) {
        RAKO_UnInit();
        initialised_ = false;
    }
}

uint32_t IdeLink::LastStatus() {
    uint32_t command = 0, status = 0;
    char text[8];
    if (RAKO_GetLastError(handle_, &command, &status, text, int32_t(sizeof text)) != RAKO_STATUS_SUCCESS) return 0;
    return status;
}

// With a record text of "a\nb\n" the message reads "<what> failed: a b", followed by the status
// name in brackets when the status is not 0. Without a record or text, the general text for the
// result code stands in.
void IdeLink::Check(int32_t result, const std::string& what) {
    if (result == RAKO_STATUS_SUCCESS) return;
    uint32_t command = 0, status = 0;
    char text[RAKO_ERROR_TEXT_MAX] = {};
    std::string detail;
    if (RAKO_GetLastError(handle_, &command, &status, text, int32_t(sizeof text)) == RAKO_STATUS_SUCCESS) {
        detail = text;
        // The record's lines, joined for one message.
        while (!detail.empty() && detail.back() == '\n') detail.pop_back();
        std::replace(detail.begin(), detail.end(), '\n', ' ');
    }
    if (detail.empty()) detail = RAKO_StatusText(result);
    std::string message = what + " failed: " + detail;
    if (status != 0) message += " (" + cli::remote_status_name(status) + ")";
    throw IdeError(message, status);
}

void RAKO_CALL IdeLink::Notify(uint32_t, int32_t type, void* data) {
    IdeLink* link = g_link.load();
    if (!link) return;
    const auto* m = static_cast<const DRWIRE_MSG*>(data);
    IdeMessage copy;
    // Handled before the null test below, since a disconnect needs no message data.
    if (type == RAKO_CB_DISCONNECTED) {
        copy.lost = true;
        link->on_message_(std::move(copy));
        return;
    }
    if (!m) return;
    const size_t size = DRWIRE_HEADER_SIZE + std::min<size_t>(m->nDataLen, DRWIRE_MAX_DATA);
    const auto* p = reinterpret_cast<const unsigned char*>(m);
    copy.bytes.assign(p, p + size);
    switch (type) {
        case RAKO_CB_ASYNC_MSG:
            link->on_message_(std::move(copy));
            return;
        case RAKO_CB_BUILD_OUTPUT:
            if (link->on_build_line) {
                // The first data word limits the length of the text, which starts at offset 8.
                std::string line = copy.Text(8, copy.Word(0));
                while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
                link->on_build_line(line);
            }
            return;
        case RAKO_CB_PBAR:
            if (link->on_progress) link->on_progress(copy.Word(0), copy.Text(20, copy.Word(16)), copy.Word(8));
            return;
        default:
            return;
    }
}

}  // namespace rako::dap
