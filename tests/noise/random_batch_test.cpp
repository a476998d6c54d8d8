// A run of random integers drawn at once against the same draws one by one.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "noise/random.h"

TEST(RandomInts, EqualOneByOneDrawsAndLeaveTheSequenceAlike) {
  constexpr int32_t least = std::numeric_limits<int32_t>::min(), most = std::numeric_limits<int32_t>::max();
  struct Row { int32_t a, b; size_t count; };
  const Row rows[] = {{-25, 25, 1000}, {5, 5, 3}, {least, most, 500}, {-15, 15, 0}, {0, 1, 64}};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.a << ".." << r.b << " x" << r.count);
    reseedRandom(77);
    std::vector<int32_t> single;
    for (size_t i = 0; i < r.count; ++i) single.push_back(randomInt(r.a, r.b));
    double next = uniformRandom();
    reseedRandom(77);
    std::vector<int32_t> batch(r.count + 1, 12345);
    randomInts(r.a, r.b, batch.data(), r.count);
    EXPECT_EQ(batch.back(), 12345); // nothing past the count
    batch.pop_back();
    EXPECT_EQ(batch, single);
    EXPECT_EQ(uniformRandom(), next);
  }
}
