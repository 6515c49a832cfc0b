// The exported frame: initialisation and the port pool, version, lookup by
// name and handle, last-error parameters, the guard and its order, message
// building and shut-down.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "RAKO.h"
#include "client/registry.h"
#include "unit/port_helpers.h"

namespace {

using rako::test::ListenerRange;

// The port comes by value because the library wants a pointer to it, so whatever the call writes
// back is lost to the caller. Tests that need the chosen port use open_from_pool instead.
int32_t open_at(const char* name, int32_t* handle, int32_t port, RAKO_NOTIFY_CB notify = nullptr, uint32_t user = 0) {
    return RAKO_OpenConnection(name, handle, &port, nullptr, 0, notify, user, nullptr, 0, nullptr);
}

// Port the pool handed out, or -1.
int32_t open_from_pool(int32_t* handle) {
    // A port of 0 asks for one from the pool, and the call writes its pick back through the same
    // pointer. The conditional operator finishes the call before it reads port, so the value
    // returned is the written one.
    int32_t port = 0;
    return RAKO_OpenConnection(nullptr, handle, &port, nullptr, 0, nullptr, 0, nullptr, 0, nullptr) ==
                   RAKO_STATUS_SUCCESS
               ? port
               : -1;
}

// A null name turns the lookup into a check of the handle passed in. The answer is also false
// while the library is uninitialised, so it tells something about the slot only between RAKO_Init
// and RAKO_UnInit.
bool slot_occupied(int32_t h) { return RAKO_ConnHandleFromConnName(nullptr, &h) == RAKO_STATUS_SUCCESS; }

class FrameTest : public ::testing::Test {
  protected:
    // The pool and the connection table belong to the whole process, so each test must leave them
    // empty. googletest runs this after a failed ASSERT too, and RAKO_UnInit also succeeds when
    // nothing is initialised, so a test may shut down by itself.
    void TearDown() override { EXPECT_EQ(RAKO_UnInit(), RAKO_STATUS_SUCCESS); }
};

// ---- initialisation and the port pool ---------------------------------------

struct RangeCase {
    // The status is what RAKO_Init(low, high) must return.
    int32_t low, high, status;
};

// Accepted are 0..0, which means no pool, and ranges of at most ten ports within 1..65535 whose
// ends are in order. 5101..5110 is ten ports and passes; 5101..5111 is eleven and fails.
TEST_F(FrameTest, PortRangeRules) {
    const RangeCase cases[] = {
        {5101, 5110, RAKO_STATUS_SUCCESS},  {5101, 5111, RAKO_STATUS_FAILED}, {0, 0, RAKO_STATUS_SUCCESS},
        {0, 5, RAKO_STATUS_FAILED},         {5, 0, RAKO_STATUS_FAILED},       {5110, 5101, RAKO_STATUS_FAILED},
        {5101, 5101, RAKO_STATUS_SUCCESS},  {1, 10, RAKO_STATUS_SUCCESS},     {65526, 65535, RAKO_STATUS_SUCCESS},
        {65530, 65536, RAKO_STATUS_FAILED}, {-3, 5, RAKO_STATUS_FAILED},      {-1, -1, RAKO_STATUS_FAILED},
    };
    for (const RangeCase& c : cases) {
        EXPECT_EQ(RAKO_Init(c.low, c.high), c.status) << c.low << ".." << c.high;
        int32_t h = 0;
        // The lookup shows which state the call left behind. After a good init, slot 0 exists but
        // is empty, hence FAILED; a refused init must leave the library uninitialised, hence
        // NOT_INIT.
        const int32_t expected = c.status == RAKO_STATUS_SUCCESS ? RAKO_STATUS_FAILED : RAKO_STATUS_NOT_INIT;
        EXPECT_EQ(RAKO_ConnHandleFromConnName(nullptr, &h), expected) << c.low << ".." << c.high;
        // Needed in each round: an initialised library accepts another RAKO_Init without looking
        // at its arguments, so the next bad range would seem to succeed.
        EXPECT_EQ(RAKO_UnInit(), RAKO_STATUS_SUCCESS);
    }
}

TEST_F(FrameTest, PoolOfTenHandsOutEachPortOnceFromTheLowest) {
    ListenerRange ports(10);
    ASSERT_TRUE(ports.Ok());
    ASSERT_EQ(RAKO_Init(ports.First(), ports.Last()), RAKO_STATUS_SUCCESS);
    for (int i = 0; i < 10; ++i) {
        // The start value is no valid handle, so a call that succeeds without writing the handle
        // is noticed.
        int32_t h = -7;
        EXPECT_EQ(open_from_pool(&h), ports.First() + i);
        EXPECT_EQ(h, i);
    }
    int32_t h = 42;
    EXPECT_EQ(open_from_pool(&h), -1);
    EXPECT_EQ(h, 42) << "no port and no slot: the handle is not touched";
}

TEST_F(FrameTest, EmptyPoolNeedsAPortFromTheHost) {
    ListenerRange ports(1);
    ASSERT_TRUE(ports.Ok());
    ASSERT_EQ(RAKO_Init(0, 0), RAKO_STATUS_SUCCESS);
    int32_t h = 42;
    EXPECT_EQ(open_from_pool(&h), -1);
    EXPECT_EQ(h, 42);
    // A null port pointer is refused just like a port of 0 when there is no pool to draw from.
    EXPECT_EQ(RAKO_OpenConnection(nullptr, &h, nullptr, nullptr, 0, nullptr, 0, nullptr, 0, nullptr),
              RAKO_STATUS_FAILED);
    EXPECT_EQ(h, 42);
    EXPECT_EQ(open_at(nullptr, &h, ports.First()), RAKO_STATUS_SUCCESS);
    // Handle 0 shows that the failed opens before it used up no slot.
    EXPECT_EQ(h, 0);
}

TEST_F(FrameTest, SecondInitKeepsTheFirstPool) {
    ListenerRange ports(2);
    ASSERT_TRUE(ports.Ok());
    ASSERT_EQ(RAKO_Init(ports.First(), ports.Last()), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(RAKO_Init(0, 0), RAKO_STATUS_SUCCESS);
    // As a first init this range would fail, since it ends above 65535 and spans far more than ten
    // ports.
    EXPECT_EQ(RAKO_Init(7000, 99999), RAKO_STATUS_SUCCESS) << "initialised: the arguments are not looked at";
    int32_t h;
    // Had the RAKO_Init(0, 0) above replaced the pool with an empty one, this open would return
    // -1.
    EXPECT_EQ(open_from_pool(&h), ports.First());
}

// Two connections use the same port here, but only the first took it from the pool. If closing the
// second released the entry by port number alone, the next open from the pool would get the first
// port again instead of the second.
TEST_F(FrameTest, ClosingAHostChosenPortLeavesThePoolEntryOfAnotherConnection) {
    ListenerRange ports(2);
    ASSERT_TRUE(ports.Ok());
    ASSERT_EQ(RAKO_Init(ports.First(), ports.Last()), RAKO_STATUS_SUCCESS);
    int32_t pooled, chosen, next;
    ASSERT_EQ(open_from_pool(&pooled), ports.First());
    ASSERT_EQ(open_at(nullptr, &chosen, ports.First()), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(RAKO_CloseConnection(chosen, 0), RAKO_STATUS_SUCCESS);
    // The first pool port still serves the pooled connection.
    EXPECT_EQ(open_from_pool(&next), ports.First() + 1);
}

// ---- version, extended version -----------------------------------------------

TEST(Version, WritesOnlyThroughGivenPointers) {
    struct Case {
        bool lib, protocol;
    };
    for (Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        // The start value 1 differs from the expected 207, so an output whose pointer was withheld
        // must still read 1.
        uint32_t lib = 1, protocol = 1;
        RAKO_Version(c.lib ? &lib : nullptr, c.protocol ? &protocol : nullptr);
        EXPECT_EQ(lib, c.lib ? 207u : 1u);
        EXPECT_EQ(protocol, c.protocol ? 207u : 1u);
    }
}

TEST(ExtVersion, IsNotSupportedEvenUninitialised) {
    EXPECT_EQ(RAKO_GEN_EXT_VERSION(), RAKO_STATUS_NOT_SUPPORTED);
    ASSERT_EQ(RAKO_Init(0, 0), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(RAKO_GEN_EXT_VERSION(), RAKO_STATUS_NOT_SUPPORTED);
    // This test has no fixture to shut down after it, so it must do so itself.
    RAKO_UnInit();
}

// ---- status texts --------------------------------------------------------------

TEST(StatusText, EveryLibraryStatusHasItsOwnTextAndOthersAreUnknown) {
    // The set compares the characters, so two statuses with equal texts at different addresses
    // still count as a clash.
    std::set<std::string> texts;
    for (int32_t status = RAKO_STATUS_SUCCESS; status <= RAKO_STATUS_COMMAND_ERROR; ++status) {
        const char* text = RAKO_StatusText(status);
        ASSERT_NE(text, nullptr) << status;
        EXPECT_STRNE(text, "unknown status") << status;
        EXPECT_TRUE(texts.insert(text).second) << "two statuses share \"" << text << '"';
        // EXPECT_EQ on two char pointers compares addresses, not characters; it is this that shows
        // the text is not built anew for each call.
        EXPECT_EQ(RAKO_StatusText(status), text) << "a static text, the same on every call";
    }
    EXPECT_STREQ(RAKO_StatusText(RAKO_STATUS_SUCCESS), "success");
    EXPECT_STREQ(RAKO_StatusText(RAKO_STATUS_TIMEOUT), "timed out");
    // The values lie one past each end of the library's range and at the limits of the type. The
    // last is a status of the remote side, which this function does not translate.
    for (int32_t other : {RAKO_STATUS_COMMAND_ERROR + 1, -1, INT32_MIN, INT32_MAX, int32_t(DR_STATUS_BUFFER_TOO_SMALL)})
        EXPECT_STREQ(RAKO_StatusText(other), "unknown status") << other;
}

// ---- names of message codes and remote statuses --------------------------------

TEST(MessageName, EveryListedCodeHasTheHeadersNameAndOthersAreUnknown) {
    struct Listed {
        uint32_t code;
        const char* name;
    };
// RAKO_MESSAGE_MAP applies the macro to each of its entries, turning it into a code and the
// spelling of its name. The table therefore follows the header by itself when a message is added;
// the notification argument is not used here.
#define RAKO_TEST_LISTED_(name, value, notification) {value, #name},
    const Listed listed[] = {RAKO_MESSAGE_MAP(RAKO_TEST_LISTED_)};
#undef RAKO_TEST_LISTED_
    for (const Listed& l : listed) EXPECT_STREQ(RAKO_MessageName(l.code), l.name) << l.code;
    EXPECT_EQ(RAKO_MessageName(PRJ_LOAD), RAKO_MessageName(PRJ_LOAD)) << "a static text, the same on every call";
    for (uint32_t other : {0x000Bu, 0x0FFFu, 0xFFFFu, UINT32_MAX})
        EXPECT_STREQ(RAKO_MessageName(other), "UNKNOWN_COMMAND ???") << other;
}

TEST(RemoteStatusName, IsTheLogsNameOfTheStatus) {
    const struct {
        uint32_t status;
        const char* name;
    } cases[] = {
        {DR_STATUS_SUCCESS, "OK"},
        {DR_STATUS_FAILED, "DR_STATUS_FAILED"},
        {DR_STATUS_NOT_FOUND, "DR_STATUS_NOT_FOUND"},
        {DR_STATUS_TIMEOUT, "DR_STATUS_TIMEOUT"},
        {DR_STATUS_BUFFER_TOO_SMALL, "DR_STATUS_BUFFER_TOO_SMALL"},
        {DR_STATUS_BUFFER_TOO_SMALL + 1, "DR_STATUS_???"},
        {0x80000000u, "DR_STATUS_???"},
        {UINT32_MAX, "DR_STATUS_???"},
    };
    // The unknown cases start one past DR_STATUS_BUFFER_TOO_SMALL and include values with the top
    // bit set, which would be negative if taken as signed.
    for (const auto& c : cases) EXPECT_STREQ(RAKO_RemoteStatusName(c.status), c.name) << c.status;
}

// ---- lookup by name and by handle --------------------------------------------

class NamedConnections : public FrameTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ports_.Ok());
        // With no pool, the tests name the port on each open. They need only slots and names, so
        // all their connections can share one listener.
        ASSERT_EQ(RAKO_Init(0, 0), RAKO_STATUS_SUCCESS);
    }
    // The handle is checked because later expectations rely on slots being given out from 0
    // upwards. A failed ASSERT leaves only this helper, not the test that called it.
    void OpenNamed(const char* name, int32_t expected_handle) {
        int32_t h;
        ASSERT_EQ(open_at(name, &h, ports_.First()), RAKO_STATUS_SUCCESS);
        ASSERT_EQ(h, expected_handle);
    }
    // Gives the handle found, -1 if the lookup failed and wrote -1, and -99 if it failed and left
    // anything else. A test that expects -1 thus checks the status and the written handle
    // together; the start value 99 reveals a failure that wrote nothing.
    int32_t Lookup(const char* name) {
        int32_t h = 99;
        const int32_t r = RAKO_ConnHandleFromConnName(name, &h);
        EXPECT_EQ(r == RAKO_STATUS_SUCCESS, h >= 0) << name;
        return r == RAKO_STATUS_SUCCESS ? h : (h == -1 ? -1 : -99);
    }
    ListenerRange ports_{1};
};

// The comparison runs over the length of the stored name: "abcdef" begins with "abc" and matches,
// while "ab" is too short. The unnamed connection in slot 0 must be passed over, even for the
// empty string.
TEST_F(NamedConnections, StoredNameMustBeAPrefixOfTheGivenOne) {
    OpenNamed(nullptr, 0);  // unnamed: never found
    OpenNamed("abc", 1);
    struct Case {
        const char* name;
        int32_t handle;
    };
    for (Case c : {Case{"abc", 1}, Case{"abcdef", 1}, Case{"ab", -1}, Case{"xabc", -1}, Case{"", -1}}) {
        EXPECT_EQ(Lookup(c.name), c.handle) << '"' << c.name << '"';
    }
}

// An empty stored name is a prefix of everything, unlike a null one, which is never found.
// "abcdef" fits both slots and the lower one wins; "zzz" fits only slot 1.
TEST_F(NamedConnections, EmptyNameMatchesEveryNameInSlotOrder) {
    OpenNamed("abc", 0);
    OpenNamed("", 1);
    EXPECT_EQ(Lookup("abcdef"), 0);
    EXPECT_EQ(Lookup("zzz"), 1);
    EXPECT_EQ(Lookup(""), 1);
}

// The stored name is 1023 characters, so the full 1500 still begin with it and exactly 1023 equal
// it. With 1022 the given name is shorter than the stored one and cannot match.
TEST_F(NamedConnections, LongNameIsKeptToItsFirst1023Characters) {
    const std::string name(1500, 'n');
    OpenNamed(name.c_str(), 0);
    EXPECT_EQ(Lookup(name.c_str()), 0);
    EXPECT_EQ(Lookup(name.substr(0, 1023).c_str()), 0);
    EXPECT_EQ(Lookup(name.substr(0, 1022).c_str()), -1);
}

TEST_F(NamedConnections, NameWithoutHandlePointerFails) {
    // The name exists, so only the missing pointer can make the lookup fail.
    OpenNamed("abc", 0);
    EXPECT_EQ(RAKO_ConnHandleFromConnName("abc", nullptr), RAKO_STATUS_FAILED);
}

TEST_F(NamedConnections, ValidationModeChecksTheHandle) {
    OpenNamed(nullptr, 0);
    EXPECT_EQ(RAKO_ConnHandleFromConnName(nullptr, nullptr), RAKO_STATUS_FAILED);
    // Empty slots and handles outside the table get the same answer.
    for (int32_t h : {-1, 1, 9, 10, 1 << 30}) EXPECT_FALSE(slot_occupied(h)) << h;
    EXPECT_TRUE(slot_occupied(0));
}

TEST(Lookup, NeedsInitialisation) {
    int32_t h = 0;
    EXPECT_EQ(RAKO_ConnHandleFromConnName("abc", &h), RAKO_STATUS_NOT_INIT);
    EXPECT_EQ(RAKO_ConnHandleFromConnName(nullptr, &h), RAKO_STATUS_NOT_INIT);
    // Once initialised, the same null handle pointer gives FAILED; here the missing initialisation
    // is reported first.
    EXPECT_EQ(RAKO_ConnHandleFromConnName(nullptr, nullptr), RAKO_STATUS_NOT_INIT);
}

// ---- last error --------------------------------------------------------------

class LastError : public NamedConnections {
  protected:
    // Fills slot 0, so handle 0 is valid in these tests and handle 1 is not.
    void SetUp() override {
        NamedConnections::SetUp();
        OpenNamed(nullptr, 0);
    }
};

TEST_F(LastError, ParameterRules) {
    uint32_t command = 0, status = 0;
    char text[16];
    struct Case {
        const char* what;
        uint32_t* command;
        uint32_t* status;
        char* text;
        int32_t size;
        int32_t result;
    };
    // Each of the first five cases spoils one argument. The last has none wrong, so it gets as far
    // as the record of the calling thread, which has begun no command.
    const Case cases[] = {
        {"no command", nullptr, &status, text, 16, RAKO_STATUS_INVALID_PARAM},
        {"no status", &command, nullptr, text, 16, RAKO_STATUS_INVALID_PARAM},
        {"no text", &command, &status, nullptr, 16, RAKO_STATUS_INVALID_PARAM},
        {"size 0", &command, &status, text, 0, RAKO_STATUS_INVALID_PARAM},
        {"negative size", &command, &status, text, -5, RAKO_STATUS_INVALID_PARAM},
        {"thread without a command", &command, &status, text, 16, RAKO_STATUS_INVALID_CONTEXT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RAKO_GetLastError(0, c.command, c.status, c.text, c.size), c.result) << c.what;
    // The handle is judged before the parameters.
    EXPECT_EQ(RAKO_GetLastError(1, nullptr, nullptr, nullptr, 0), RAKO_STATUS_FAILED);
    EXPECT_EQ(RAKO_GetLastError(-1, &command, &status, text, 16), RAKO_STATUS_FAILED);
}

TEST_F(LastError, TextIsCutToTheBufferAndAlwaysTerminated) {
    auto client = rako::Registry::Instance().At(0);
    ASSERT_TRUE(client);
    // The error is planted directly in the client, without a reply from the other side. Records
    // are kept per thread, so this must happen on the thread that reads it back below.
    client->BeginCommand();
    client->SetError(PRJ_BUILD, DR_STATUS_BUILD_FAILED, "detail text");
    struct Case {
        int32_t size;
        const char* text;
    };
    // The text is 11 characters and is returned with a newline after it, so it needs 13 bytes with
    // the terminator. Size 12 loses just the newline, size 5 keeps four characters, and size 1 has
    // room for the terminator alone.
    for (Case c : {Case{1, ""}, Case{5, "deta"}, Case{12, "detail text"}, Case{13, "detail text\n"},
                   Case{4096, "detail text\n"}}) {
        // The buffer has one byte more than the call is told of, and that byte must keep its '#'.
        std::vector<char> buf(size_t(c.size) + 1, '#');
        uint32_t command = 0, status = 0;
        // Reading does not use up the record: each round gets the same error again.
        ASSERT_EQ(RAKO_GetLastError(0, &command, &status, buf.data(), c.size), RAKO_STATUS_SUCCESS);
        EXPECT_EQ(command, uint32_t(PRJ_BUILD));
        EXPECT_EQ(status, uint32_t(DR_STATUS_BUILD_FAILED));
        EXPECT_STREQ(buf.data(), c.text) << "size " << c.size;
        EXPECT_EQ(buf[size_t(c.size)], '#') << "nothing written past the buffer, size " << c.size;
    }
    // Another thread has no record of its own.
    int32_t other = -1;
    // The temporary thread is joined within this statement, so other is settled before it is
    // checked.
    std::thread([&] {
        uint32_t command, status;
        char text[8];
        other = RAKO_GetLastError(0, &command, &status, text, sizeof text);
    }).join();
    EXPECT_EQ(other, RAKO_STATUS_INVALID_CONTEXT);
}

TEST(LastErrorUninitialised, IsNotInit) {
    uint32_t command, status;
    char text[8];
    EXPECT_EQ(RAKO_GetLastError(0, &command, &status, text, sizeof text), RAKO_STATUS_NOT_INIT);
    EXPECT_EQ(RAKO_GetLastError(-1, nullptr, nullptr, nullptr, 0), RAKO_STATUS_NOT_INIT);
}

// ---- the guard ---------------------------------------------------------------

TEST(Guard, NotInitComesBeforeAnInvalidHandle) {
    EXPECT_EQ(RAKO_CloseConnection(-1, 0), RAKO_STATUS_NOT_INIT);
    EXPECT_EQ(RAKO_CloseConnection(0, 0), RAKO_STATUS_NOT_INIT);
    // The internal guard that hands out a connection must judge in the same order as the exported
    // calls.
    EXPECT_EQ(rako::guard_connection(0, rako::ThreadCheck::Apply).status, RAKO_STATUS_NOT_INIT);
    ASSERT_EQ(RAKO_Init(0, 0), RAKO_STATUS_SUCCESS);
    for (int32_t h : {-1, 0, 9, 10}) EXPECT_EQ(RAKO_CloseConnection(h, 0), RAKO_STATUS_FAILED) << h;
    EXPECT_EQ(RAKO_UnInit(), RAKO_STATUS_SUCCESS);
}

// The notification callback runs on the connection's worker thread; the
// connection is lost on purpose so that the worker calls it.
struct CallbackProbe {
    // Guards the fields shared by the worker and the test. Those the callback fills before it sets
    // called stay unchanged until it may return, so the test can read them without the lock
    // between WaitCalled and LetReturn; returned changes later and needs the lock.
    std::mutex mu;
    std::condition_variable cv;
    bool called = false;
    bool may_return = false;
    int32_t handle = -1;
    uint32_t user = 0;
    int32_t close_result = -1, uninit_result = -1, lookup_result = -1;
    std::shared_ptr<rako::CDr3Client> kept;  // set when asked to keep the connection alive
    bool keep = false;
    bool returned = false;

    // The callback is a plain function and its user value has only 32 bits, too few for a pointer
    // on a 64-bit platform, so it finds the probe here. It must be set before the connection
    // opens.
    static CallbackProbe* current;
    static void RAKO_CALL Callback(uint32_t user, int32_t type, void* data) {
        CallbackProbe& p = *current;
        if (type != RAKO_CB_DISCONNECTED) return;
        std::unique_lock<std::mutex> g(p.mu);
        p.user = user;
        p.handle = *static_cast<int32_t*>(data);
        // The results are only recorded here, and the test thread compares them later. Both calls
        // must be refused at once: each would otherwise have to wait for the very thread it runs
        // on.
        p.close_result = RAKO_CloseConnection(p.handle, 0);
        p.uninit_result = RAKO_UnInit();
        int32_t h = p.handle;
        p.lookup_result = RAKO_ConnHandleFromConnName(nullptr, &h);
        // The thread check is skipped because this is the worker thread. The reference then keeps
        // the client alive until the callback lets go of it.
        if (p.keep) p.kept = rako::guard_connection(p.handle, rako::ThreadCheck::Skip).client;
        p.called = true;
        p.cv.notify_all();
        // Waiting releases mu, which WaitCalled and LetReturn need. The time limit keeps a failed
        // test from hanging.
        p.cv.wait_for(g, std::chrono::seconds(10), [&] { return p.may_return; });
        p.kept.reset();  // with keep: the callback lets go here, on the worker thread
        p.returned = true;
    }
    bool WaitCalled() {
        std::unique_lock<std::mutex> g(mu);
        // The predicate is tested before waiting, so a callback that came earlier is not missed.
        return cv.wait_for(g, std::chrono::seconds(10), [&] { return called; });
    }
    // The flag stays set, so calling this twice, or before the callback has run, does no harm.
    // TearDown relies on that.
    void LetReturn() {
        std::lock_guard<std::mutex> g(mu);
        may_return = true;
        cv.notify_all();
    }
};
CallbackProbe* CallbackProbe::current = nullptr;

class WorkerThreadTest : public FrameTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(ports_.Ok());
        // Set before the open, since the worker may call back as soon as the connection exists.
        CallbackProbe::current = &probe_;
        ASSERT_EQ(RAKO_Init(0, 0), RAKO_STATUS_SUCCESS);
        ASSERT_EQ(open_at(nullptr, &handle_, ports_.First(), &CallbackProbe::Callback, 31), RAKO_STATUS_SUCCESS);
    }
    void TearDown() override {
        // The order matters. The callback must be let go first, or the shut-down could be held up
        // behind it; the probe pointer is cleared last, because a callback still running would use
        // it.
        probe_.LetReturn();
        FrameTest::TearDown();
        CallbackProbe::current = nullptr;
    }
    // The IDE side accepts and hangs up: the worker reports the loss.
    void LoseConnection() {
        rako::platform::close_socket(ports_.Accept(0, 5000));
        ASSERT_TRUE(probe_.WaitCalled());
    }

    ListenerRange ports_{1};
    CallbackProbe probe_;
    int32_t handle_ = -1;
};

TEST_F(WorkerThreadTest, CallbackMayLookButNotCloseOrShutDown) {
    LoseConnection();
    EXPECT_EQ(probe_.user, 31u);
    EXPECT_EQ(probe_.handle, handle_);
    EXPECT_EQ(probe_.close_result, RAKO_STATUS_INVALID_CONTEXT);
    EXPECT_EQ(probe_.uninit_result, RAKO_STATUS_INVALID_CONTEXT);
    EXPECT_EQ(probe_.lookup_result, RAKO_STATUS_SUCCESS);
    // The close below waits for a running callback, so the callback must be allowed to finish
    // first.
    probe_.LetReturn();
    // A lost connection keeps its slot until the host closes it.
    EXPECT_TRUE(slot_occupied(handle_)) << "the refused close and shut-down changed nothing";
    EXPECT_EQ(RAKO_CloseConnection(handle_, 0), RAKO_STATUS_SUCCESS);
    EXPECT_FALSE(slot_occupied(handle_));
}

#if defined(__linux__)
// Reads the kernel's count for this process. Lines that do not match leave the value alone, so it
// stays -1 if the file cannot be read.
int thread_count() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    int threads = -1;
    char line[256];
    while (f && std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "Threads: %d", &threads) == 1) break;
    if (f) std::fclose(f);
    return threads;
}

TEST_F(WorkerThreadTest, CloseWaitsForTheCallbackThatHoldsTheConnection) {
    // Set before the connection is lost, because the callback looks at it only once.
    probe_.keep = true;
    // A weak pointer watches the client without keeping it alive; the shared one returned by At is
    // gone at the end of this statement.
    std::weak_ptr<rako::CDr3Client> watch = rako::Registry::Instance().At(handle_);
    LoseConnection();
    ASSERT_TRUE(probe_.kept);
    // Counted while the callback holds the worker and before the releaser starts, so the releaser
    // is not included.
    const int threads_with_worker = thread_count();
    // The delay gives the close time to start waiting while the callback still holds the client.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        probe_.LetReturn();
    });
    // The close returns once the callback has, and takes the worker and the
    // object with it.
    EXPECT_EQ(RAKO_CloseConnection(handle_, 0), RAKO_STATUS_SUCCESS);
    {
        std::lock_guard<std::mutex> g(probe_.mu);
        EXPECT_TRUE(probe_.returned);
    }
    EXPECT_FALSE(slot_occupied(handle_));
    // The callback drops its reference on the worker thread. A close that did not wait for that
    // would leave the client alive here.
    EXPECT_TRUE(watch.expired());
    // Joined before the threads are counted again, or the releaser could make up for the worker
    // that has ended.
    releaser.join();
    EXPECT_LT(thread_count(), threads_with_worker) << "the worker thread has ended";
}
#endif

// ---- message building --------------------------------------------------------

TEST(CreateMsg, BuildsHeaderAndDataOrRefuses) {
    // One byte over the limit, so the oversized case passes a length its buffer really has and is
    // refused for its size alone.
    std::vector<unsigned char> data(DRWIRE_MAX_DATA + 1);
    // Neighbouring bytes differ (1, 14, 27 and so on), so a copy that is shifted by a byte shows
    // up in the comparison.
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 13 + 1);
    struct Case {
        const char* what;
        uint32_t length;
        bool with_data;
        bool built;
    };
    const Case cases[] = {
        {"empty", 0, false, true},
        {"empty with data", 0, true, true},
        {"length without data", 4, false, false},
        {"four bytes", 4, true, true},
        {"largest", DRWIRE_MAX_DATA, true, true},
        {"one byte too many", DRWIRE_MAX_DATA + 1, true, false},
    };
    auto msg = std::make_unique<DRWIRE_MSG>();
    for (const Case& c : cases) {
        // Filled anew for each case, so zeros in the header and an untouched byte after the data
        // can only come from this call.
        std::memset(msg.get(), 0xAA, sizeof *msg);
        DRWIRE_MSG* r = RAKO_CreateMsg(msg.get(), GEN_GET_VERSION, c.length, c.with_data ? data.data() : nullptr);
        if (!c.built) {
            EXPECT_EQ(r, nullptr) << c.what;
            continue;
        }
        ASSERT_EQ(r, msg.get()) << c.what;
        // The header is 32 bytes, so four bytes of data give a total of 36.
        EXPECT_EQ(msg->nTotalLen, c.length + 32) << c.what;
        EXPECT_EQ(msg->nCode, uint32_t(GEN_GET_VERSION)) << c.what;
        EXPECT_EQ(msg->nDataLen, c.length) << c.what;
        const auto* bytes = reinterpret_cast<const unsigned char*>(msg.get());
        for (int i = 12; i < 28; ++i) EXPECT_EQ(bytes[i], 0) << c.what << ": header byte " << i;
        EXPECT_EQ(std::memcmp(msg->aData, data.data(), c.length), 0) << c.what;
        // The largest message fills aData to its end, which leaves no byte behind the data to look
        // at.
        if (c.length < DRWIRE_MAX_DATA) {
            EXPECT_EQ(msg->aData[c.length], 0xAA) << c.what << ": copied too much";
        }
    }
    EXPECT_EQ(RAKO_CreateMsg(nullptr, GEN_GET_VERSION, 0, nullptr), nullptr);
}

// ---- shut-down ---------------------------------------------------------------

TEST_F(NamedConnections, UnInitEmptiesTheTableForTheNextInit) {
    OpenNamed("one", 0);
    OpenNamed("two", 1);
    ASSERT_EQ(RAKO_UnInit(), RAKO_STATUS_SUCCESS);
    int32_t h = 0;
    EXPECT_EQ(RAKO_ConnHandleFromConnName(nullptr, &h), RAKO_STATUS_NOT_INIT);
    EXPECT_EQ(RAKO_UnInit(), RAKO_STATUS_SUCCESS) << "uninitialised: nothing to do";
    ASSERT_EQ(RAKO_Init(0, 0), RAKO_STATUS_SUCCESS);
    // With the library initialised again, a false answer means an empty slot and not a missing
    // initialisation.
    for (int32_t slot = 0; slot < RAKO_MAX_CONNECTIONS; ++slot) EXPECT_FALSE(slot_occupied(slot)) << slot;
    EXPECT_EQ(Lookup("one"), -1);
    // Slots are given out from 0 again.
    OpenNamed("three", 0);
}

}  // namespace
