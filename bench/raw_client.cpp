/*
 * Sends requests over one blocking loopback connection and reads replies of a length the caller
 * knows beforehand, turning a failed connect, send or early end of stream into an exception,
 * except in ReceiveSome(), which returns the plain result.
 */
#include "raw_client.h"

#include <algorithm>
#include <stdexcept>

namespace rako::bench {

RawClient::RawClient(int port)
    : socket_(platform::connect_loopback(port)),
      chunk_(std::make_unique_for_overwrite<unsigned char[]>(kReceiveChunk)) {
    if (socket_ == platform::kNoSocket) throw std::runtime_error("raw client cannot connect");
}

RawClient::~RawClient() { platform::close_socket(socket_); }

void RawClient::Send(const void* data, size_t len) {
    if (!platform::send_all(socket_, data, len)) throw std::runtime_error("raw send failed");
}

long RawClient::ReceiveSome(void* into, size_t len) { return platform::receive_some(socket_, into, len); }

void RawClient::Shutdown() { platform::shutdown_socket(socket_); }

// Loops because one receive may return only part of len. With keep, into must hold len bytes;
// without it, each piece overwrites the last at the start of into, so kReceiveChunk bytes are
// enough for any len.
void RawClient::Receive(unsigned char* into, size_t len, bool keep) {
    size_t got = 0;
    while (got < len) {
        size_t want = keep ? len - got : std::min(len - got, kReceiveChunk);
        long n = ReceiveSome(keep ? into + got : into, want);
        if (n <= 0) throw std::runtime_error("raw stream ended");
        got += size_t(n);
    }
}

void RawClient::Exchange(const void* request, size_t request_len, void* reply, size_t reply_len) {
    Send(request, request_len);
    Receive(static_cast<unsigned char*>(reply), reply_len, true);
}

void RawClient::ExchangeAndDrain(const void* request, size_t request_len, size_t len) {
    Send(request, request_len);
    Receive(chunk_.get(), len, false);
}

}  // namespace rako::bench
