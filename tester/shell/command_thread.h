// The command thread: it makes every library call of the tester (the window
// title's version query and the build cancel excepted). Windows post request
// records without waiting; results and notifications come back to the main
// dialog as notifications.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/registered_message.h"
#include "request_record.h"

namespace rako::tester {

// Starts the thread with its request queue; notifications go to receiver.
// Does nothing when it is already running.
void StartCommandThread(MessageReceiver* receiver);

// The ports from which the library picks one for each IDE it launches,
// 5101 to 5110 unless set otherwise (tests and the screenshot tour use free
// ports of their own); applies from the next start.
void SetPortPool(int32_t low, int32_t high);

// Posts LOCAL_STOP behind the records already queued and returns once the
// thread has served them and shut the library down. The calling (GUI)
// thread keeps handling notifications meanwhile. Does nothing when the
// thread is not running.
void StopCommandThread();

bool CommandThreadRunning();

// Copies the record into the request queue. Fails when the thread is not
// running or no slot frees within waitMs; windows post with 0, so a full
// queue fails at once and the request is dropped.
bool PostRequest(const RequestRecord& record, int32_t waitMs = 0);

// Replaces the request queue by a function that takes each posted record
// and says whether the post succeeded (tests of the pages, which check what
// they post); an empty function restores the queue.
void SetPostHandler(std::function<bool(const RequestRecord&)> handler);

}  // namespace rako::tester
