#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "values/handle_list.h"

namespace {

// Lists live for the whole process, as the runtime's own do; keeping them reachable tells the
// leak checker so.
constexpr int KEPT_CAPACITY = 64;
HandleList* kept_lists[KEPT_CAPACITY];  // a plain array: it outlives the leak check at exit
int kept_count = 0;

HandleList* kept(HandleList* list) {
    if (kept_count < KEPT_CAPACITY) kept_lists[kept_count++] = list;
    return list;
}

// Item sizes of the runtime's own lists, and odd ones whose trailer would follow the item at
// an address that is not a multiple of 4.
const auto ITEM_SIZES = ::testing::Values(1u, 3u, 5u, 7u, 8u, 20u, 28u, 72u);

class HandleListItems : public ::testing::TestWithParam<uint32_t> {};

TEST(HandleList, HandlesCountUpFromOneAndUnknownOnesHaveNoItem) {
    HandleList* list = kept(new_handle_list(28));
    EXPECT_EQ(list_add(list), 1);
    EXPECT_EQ(list_add(list), 2);
    EXPECT_NE(list_item(list, 1), nullptr);
    for (int32_t h : {3, 0, -1, 1 << 30}) EXPECT_EQ(list_item(list, h), nullptr) << h;
}

TEST_P(HandleListItems, FreedHandlesAreReusedLastFreedFirstWithZeroedItems) {
    const uint32_t size = GetParam();
    HandleList* list = kept(new_handle_list(size));
    for (int i = 0; i < 3; ++i) list_add(list);
    auto* item2 = static_cast<uint8_t*>(list_item(list, 2));
    std::memset(item2, 0xAB, size);
    EXPECT_EQ(list_remove(list, 2), -1);
    EXPECT_EQ(list_item(list, 2), nullptr);
    EXPECT_EQ(list_add(list), 2);
    EXPECT_EQ(list_item(list, 2), item2);
    for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(item2[i], 0);
    EXPECT_EQ(list_add(list), 4);

    list_remove(list, 1);
    list_remove(list, 3);
    EXPECT_EQ(list_add(list), 3);
    EXPECT_EQ(list_add(list), 1);
    EXPECT_EQ(list_add(list), 5);
}

TEST(HandleList, RemovingTwiceOrOutOfRangeChangesNothing) {
    HandleList* list = kept(new_handle_list(8));
    list_add(list);
    EXPECT_EQ(list_remove(list, 1), -1);
    EXPECT_EQ(list_remove(list, 1), 0);
    EXPECT_EQ(list_remove(list, 0), 0);
    EXPECT_EQ(list_remove(list, -5), 0);
    EXPECT_EQ(list_remove(list, 2), 0);
    EXPECT_EQ(list->free_count, 1u);
}

TEST_P(HandleListItems, ItemsNeverMoveAndCarryTheirHandle) {
    const uint32_t size = GetParam();
    HandleList* list = kept(new_handle_list(size));
    std::vector<void*> items;
    for (int h = 1; h <= 100; ++h) {
        ASSERT_EQ(list_add(list), h);
        items.push_back(list_item(list, h));
        std::memset(items.back(), h, size);  // every item byte, right up to the trailer
    }
    for (int h = 1; h <= 100; ++h) {
        EXPECT_EQ(list_item(list, h), items[h - 1]);
        EXPECT_EQ(list_handle_of(list, items[h - 1]), h);
        EXPECT_EQ(static_cast<uint8_t*>(items[h - 1])[size - 1], h);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(items[h - 1]) % 8, 0u);
    }
    // Blocks of 1, 3, 7, 15, 31, 63 slots hold 120 items; the index grew to 127.
    EXPECT_EQ(list->block_count, 7u);
    EXPECT_EQ(list->index_capacity, 127u);
    // Freeing clears the trailer without touching the item.
    EXPECT_EQ(list_remove(list, 50), -1);
    EXPECT_EQ(list_item(list, 50), nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(items[49])[size - 1], 50);
}

INSTANTIATE_TEST_SUITE_P(ItemSizes, HandleListItems, ITEM_SIZES);

TEST(HandleList, AnIndexHeldByAReaderOutlivesSeveralGrowths) {
    // A lookup on another thread can be preempted between loading the index pointer and
    // reading through it; the list may grow more than once meanwhile.
    HandleList* list = kept(new_locked_handle_list(72));
    ASSERT_EQ(list_add(list), 1);
    void* first = list_item(list, 1);
    void** held = list->index.load();
    for (int h = 2; h <= 40; ++h) ASSERT_EQ(list_add(list), h);
    ASSERT_GE(list->retired_count, 2u);
    EXPECT_EQ(held[1], first);  // AddressSanitizer reports a use after free if it was freed
}

// The hardware-image list's size, and an odd one (items hold at least the 4 bytes used here).
class HandleListConcurrency : public ::testing::TestWithParam<uint32_t> {};

TEST_P(HandleListConcurrency, LockedListAddsAndRemovesFromSeveralThreads) {
    HandleList* list = kept(new_locked_handle_list(GetParam()));
    constexpr int THREADS = 4, ROUNDS = 2000;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            std::vector<int32_t> mine;
            for (int i = 0; i < ROUNDS; ++i) {
                int32_t h = list_add(list);
                auto* item = static_cast<int32_t*>(list_item(list, h));
                if (!item || item[0] != 0) failures++;
                if (item) item[0] = t + 1;
                mine.push_back(h);
                if (i % 3 == 2) {
                    int32_t gone = mine[mine.size() - 2];
                    auto* old = static_cast<int32_t*>(list_item(list, gone));
                    if (!old || old[0] != t + 1) failures++;
                    if (list_remove(list, gone) != -1) failures++;
                    mine.erase(mine.end() - 2);
                }
            }
            for (int32_t h : mine) {
                auto* item = static_cast<int32_t*>(list_item(list, h));
                if (!item || item[0] != t + 1) failures++;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
}

INSTANTIATE_TEST_SUITE_P(ItemSizes, HandleListConcurrency, ::testing::Values(72u, 5u));

}  // namespace
