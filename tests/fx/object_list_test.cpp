// The owning list behind particles and movers: order, the cursor and removal
// while it is walked.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fx/object_list.h"

namespace {
// Pushes c, b, a so that the list reads a, b, c; returns their addresses.
struct Three {
  ObjectList<std::string> list;
  std::string *a, *b, *c;
  Three() {
    for (const char* text : {"c", "b", "a"}) list.pushFront(std::make_unique<std::string>(text));
    a = list.first();
    b = list.next();
    c = list.next();
  }
  std::string walk() {
    std::string seen;
    for (std::string* s = list.first(); s; s = list.next()) seen += *s;
    return seen;
  }
};
} // namespace

TEST(ObjectList, NewestFirstAndTheCursorRunsOffTheEnd) {
  Three t;
  EXPECT_EQ(t.walk(), "abc");
  EXPECT_EQ(t.list.next(), nullptr);
  EXPECT_EQ(t.list.count(), 3u);
  t.list.clear();
  EXPECT_EQ(t.list.first(), nullptr);
  EXPECT_EQ(t.list.count(), 0u);
}

TEST(ObjectList, RemovingTheItemJustReturnedKeepsTheWalkGoing) {
  Three t;
  std::string seen;
  for (std::string* s = t.list.first(); s; s = t.list.next()) {
    seen += *s;
    std::unique_ptr<std::string> taken = t.list.remove(s);
    ASSERT_EQ(taken.get(), s);
  }
  EXPECT_EQ(seen, "abc");
  EXPECT_EQ(t.list.count(), 0u);
}

// The cursor stands on b after a was returned; taking b out moves it to c.
TEST(ObjectList, RemovingTheItemUnderTheCursorMovesItOn) {
  Three t;
  ASSERT_EQ(t.list.first(), t.a);
  EXPECT_EQ(t.list.remove(t.b).get(), t.b);
  EXPECT_EQ(t.list.next(), t.c);
  EXPECT_EQ(t.list.next(), nullptr);
  EXPECT_EQ(t.walk(), "ac");
}

TEST(ObjectList, RemovingElsewhereOrAbsentItems) {
  Three t;
  ASSERT_EQ(t.list.first(), t.a);
  ASSERT_EQ(t.list.next(), t.b); // cursor on c
  EXPECT_EQ(t.list.remove(t.a).get(), t.a); // behind the cursor
  EXPECT_EQ(t.list.next(), t.c);
  std::string stranger = "x";
  EXPECT_EQ(t.list.remove(&stranger), nullptr);
  EXPECT_EQ(t.list.remove(nullptr), nullptr);
  EXPECT_EQ(t.walk(), "bc");
  t.list.pushFront(std::make_unique<std::string>("n"));
  EXPECT_EQ(t.walk(), "nbc");
}
