// The request queue between the windows and the command thread: a ring of
// ten whole records. A put waits for room at most its wait; a take waits for
// a record at most 500 ms. Records are copied in and out whole, so neither
// side keeps a pointer into the other's memory.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "request_record.h"

namespace rako::tester {

// A gate that holds at most one permit: a passer takes it, an open gives it
// back (opening an open gate changes nothing).
class Gate {
  public:
    explicit Gate(bool open) : open_(open) {}
    // Waits at most wait_ms (-1: without limit) for the permit and takes it.
    bool Pass(int32_t wait_ms);
    void Open();

  private:
    std::mutex mutex_;
    std::condition_variable opened_;
    bool open_;
};

class CThreadMsgQueue {
  public:
    enum Result { kOk = 0, kBusy = 1 };
    static constexpr int32_t kCapacity = 10;
    static constexpr int32_t kSlotSize = sizeof(RequestRecord);
    static constexpr int32_t kTakeWaitMs = 500;

    CThreadMsgQueue();
    virtual ~CThreadMsgQueue();

    // kBusy when no slot freed within wait_ms (-1: without limit). Records
    // are numbered from 1 as they are put; ticket (when given) receives the
    // record's number, and the take of that record hands out the same one.
    Result Put(const RequestRecord& record, int32_t wait_ms, uint64_t* ticket = nullptr);
    // kBusy when no record arrived within 500 ms.
    Result Take(RequestRecord& record, uint64_t* ticket = nullptr);

  private:
    std::mutex lock_;
    Gate has_data_{false};
    Gate has_room_{true};
    std::unique_ptr<RequestRecord[]> slots_;
    int32_t read_index_ = 0;
    int32_t write_index_ = 0;
    int32_t count_ = 0;
    uint64_t puts_ = 0;
    uint64_t takes_ = 0;
};

}  // namespace rako::tester
