// Faults the fuzzers found, replayed against the pieces they broke.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "RAKO.h"
#include "client/client.h"
#include "commands/gen_exit.h"
#include "commands/reactions.h"
#include "protocol/wire.h"

namespace {

using rako::commands::EnumStorage;

std::unique_ptr<DRWIRE_MSG> message(uint32_t code, uint32_t total, uint32_t data_len, const void* data) {
    auto m = std::make_unique<DRWIRE_MSG>();
    rako::wire::build(*m, code, total - DRWIRE_HEADER_SIZE, data);
    m->nDataLen = data_len;
    return m;
}

// An enumerated item whose message is too short to hold the item prefix
// (here: a data length of 0, stated truthfully or not) once took no unit,
// so the next item was given the same index and overwrote it.
TEST(EnumeratedItems, WithoutPrefixStillTakeAUnitOfTheirOwn) {
    struct Case {
        const char* what;
        const EnumStorage* storage;
        uint32_t item_code;
    };
    const Case cases[] = {
        {"group names", &rako::commands::kSstrUnits, PRJ_ENUM_GROUPS_ENU},
        {"virtual registers", &rako::commands::kAvtrUnits, DBG_ENUM_VTR_ENU},
    };
    rako::CDr3Client client(nullptr, 0, nullptr, false, nullptr, rako::commands::gen_exit);
    ASSERT_TRUE(client.Created());
    const unsigned char item[] = {0, 0, 0, 0, 0, 0, 0, 0, 'i', 't', 'e', 'm'};
    for (const Case& c : cases) {
        constexpr int32_t kCapacity = 4;
        std::vector<unsigned char> units(kCapacity * c.storage->unit, 0xEE);
        int32_t index[kCapacity] = {-1, -1, -1, -1};
        int32_t count = kCapacity;
        const rako::commands::CommandRow row{.code = c.item_code, .storage = c.storage};
        const rako::commands::Request request{.answer = units.data(), .index = index, .count = &count};
        rako::commands::Run run{client, row, request, false};

        const std::unique_ptr<DRWIRE_MSG> messages[] = {
            message(c.item_code, DRWIRE_HEADER_SIZE + 8, 0, item),  // data length word 0, 8 bytes sent
            message(c.item_code, DRWIRE_HEADER_SIZE, 0, nullptr),   // no data at all
            message(c.item_code, DRWIRE_HEADER_SIZE + sizeof item, sizeof item, item),
        };
        for (const auto& m : messages) EXPECT_EQ(rako::commands::store_item(run, *m), std::nullopt) << c.what;
        ASSERT_EQ(rako::commands::end_enumeration(run, *messages[0]), RAKO_STATUS_SUCCESS) << c.what;

        EXPECT_EQ(count, 3) << c.what;
        EXPECT_EQ(index[0], 0) << c.what;
        EXPECT_EQ(index[1], 1) << c.what;
        EXPECT_EQ(index[2], 2) << c.what;
        EXPECT_EQ(std::memcmp(units.data() + 2 * c.storage->unit, "item", 4), 0) << c.what;
    }
}

}  // namespace
