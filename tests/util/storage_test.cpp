// The packed storages: texts kept by a text_arena stay readable and unchanged
// while many more, short, empty and longer than a chunk, come after them;
// a fixed_size_pool gives distinct, aligned slots and gives a freed slot
// again before carving new ones.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "util/fixed_size_pool.h"
#include "util/text_arena.h"

TEST(TextArena, KeptTextsStayValidAcrossChunks) {
  text_arena arena;
  std::vector<std::string> texts;
  std::vector<std::string_view> kept;
  for (int i = 0; i < 50000; ++i) {
    std::string t = "g" + std::to_string(i);
    if (i % 1000 == 7) t.clear();
    if (i % 10000 == 3) t = std::string(200000, static_cast<char>('a' + i % 26));  // over a chunk
    texts.push_back(t);
    kept.push_back(arena.keep(t));
  }
  for (std::size_t i = 0; i < texts.size(); ++i) ASSERT_EQ(kept[i], texts[i]) << i;
  EXPECT_GT(arena.bytes(), 0u);
}

TEST(FixedSizePool, SlotsAreDistinctAlignedAndReused) {
  struct alignas(16) item {
    char bytes[48];
  };
  fixed_size_pool<sizeof(item), alignof(item)> pool;
  std::set<void*> live;
  for (int i = 0; i < 10000; ++i) {
    void* p = pool.allocate();
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(p) % alignof(item), 0u);
    ASSERT_TRUE(live.insert(p).second);
    new (p) item{};  // the whole slot is usable
  }
  void* freed = *live.begin();
  pool.release(freed);
  EXPECT_EQ(pool.allocate(), freed);
}
