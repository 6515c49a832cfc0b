// The slot and port reservations an open holds while it runs outside the
// library lock, and what a shut-down in between does to them.
#include <gtest/gtest.h>

#include "RAKO.h"
#include "client/registry.h"

namespace {

using rako::Registry;

constexpr int32_t kLow = 5101;

class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(RAKO_Init(kLow, kLow + 1), RAKO_STATUS_SUCCESS); }
    void TearDown() override { RAKO_UnInit(); }
    Registry& registry_ = Registry::Instance();
};

TEST_F(RegistryTest, ReservationHoldsItsSlotAndPoolPortUntilReleased) {
    {
        auto first = registry_.Reserve(0);
        ASSERT_EQ(first.Status(), RAKO_STATUS_SUCCESS);
        EXPECT_EQ(first.GetSlot(), 0);
        EXPECT_EQ(first.Port(), kLow);
        auto second = registry_.Reserve(0);
        EXPECT_EQ(second.GetSlot(), 1);
        EXPECT_EQ(second.Port(), kLow + 1);
        EXPECT_EQ(registry_.Reserve(0).Status(), RAKO_STATUS_FAILED) << "pool used up";
        auto chosen = registry_.Reserve(6000);
        EXPECT_EQ(chosen.GetSlot(), 2);
        EXPECT_EQ(chosen.Port(), 6000);
        EXPECT_FALSE(registry_.At(0)) << "a reserved slot holds no connection yet";
    }
    // All three went out of scope uncommitted: everything is free again.
    auto again = registry_.Reserve(0);
    EXPECT_EQ(again.GetSlot(), 0);
    EXPECT_EQ(again.Port(), kLow);
}

TEST_F(RegistryTest, ReservationFromBeforeAShutDownCannotCommitOrFreeTheNewPool) {
    auto stale = registry_.Reserve(0);
    ASSERT_EQ(stale.Status(), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(stale.Port(), kLow);
    ASSERT_EQ(RAKO_UnInit(), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(RAKO_Init(kLow, kLow + 1), RAKO_STATUS_SUCCESS);

    auto fresh = registry_.Reserve(0);
    ASSERT_EQ(fresh.Status(), RAKO_STATUS_SUCCESS);
    EXPECT_EQ(fresh.GetSlot(), 1) << "the stale open still holds slot 0";
    EXPECT_EQ(fresh.Port(), kLow) << "the new pool starts all free";

    EXPECT_FALSE(stale.Commit(nullptr));
    { auto gone = std::move(stale); }  // released here: slot 0 comes back, but the new pool's port stays taken
    auto next = registry_.Reserve(0);
    EXPECT_EQ(next.GetSlot(), 0);
    EXPECT_EQ(next.Port(), kLow + 1);
}

TEST(RegistryUninitialised, CommitAfterShutDownIsRefused) {
    ASSERT_EQ(RAKO_Init(0, 0), RAKO_STATUS_SUCCESS);
    auto pending = Registry::Instance().Reserve(6000);
    ASSERT_EQ(pending.Status(), RAKO_STATUS_SUCCESS);
    ASSERT_EQ(RAKO_UnInit(), RAKO_STATUS_SUCCESS);
    EXPECT_FALSE(pending.Commit(nullptr));
}

}  // namespace
