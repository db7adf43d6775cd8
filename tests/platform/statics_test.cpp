#include "platform/statics.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/error_text.h"
#include "platform/monitor.h"
#include "platform/ref_object.h"
#include "platform/string.h"
#include "platform/thread.h"

namespace ixo {
namespace {

// The process-wide locks that the table builds.
std::vector<EventLock*> platformLocks() {
  return {&tickClock().lock, &threadTableLock(), &refCountLock(), &monitorRecordLock(), &fileTimeEpochLock()};
}

TEST(StaticObjects, TheTableRunsInOrder) {
  std::span<const StaticRow> rows = staticRows();
  ASSERT_FALSE(rows.empty());
  std::set<std::string> seen;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) {
      EXPECT_LT(rows[i - 1].order, rows[i].order) << rows[i].objects;
    }
    EXPECT_NE(rows[i].build, nullptr);
    EXPECT_TRUE(seen.insert(rows[i].objects).second) << "listed twice: " << rows[i].objects;
  }
  // The platform's own locks, in their order.
  std::set<int> orders;
  for (const StaticRow& row : rows) orders.insert(row.order);
  for (int order : {64, 65, 66, 67, 68, 69}) EXPECT_TRUE(orders.count(order)) << order;
}

TEST(StaticObjects, RunningTheTableAgainBuildsNothingNew) {
  std::vector<EventLock*> before = platformLocks();
  buildStatics();
  EXPECT_EQ(platformLocks(), before);
  for (EventLock* lock : before) EventLockGuard guard(*lock);
}

// A static made during the run that says when it goes.
struct Announcer {
  const char* name;
  ~Announcer() { std::fprintf(stderr, "%s;", name); }
};

// A static that holds a counted reference and drops it when destroyed.
struct Holder {
  String* text;
  ~Holder() {
    text->dropRef();
    std::fputs("dropped;", stderr);
  }
};

// Set in the child of the exit test only.
bool checkLocksAtExit = false;

// The last routine of the process's exit: the platform's locks must still
// work after every static destructor has run. A lock whose event had been
// closed would report its wait as signalled.
void checkLocksAfterEverything() {
  if (!checkLocksAtExit) return;
  for (EventLock* lock : platformLocks()) {
    EventLockGuard guard(*lock);
    if (lock->wait(0)) std::fputs("a lock was destroyed;", stderr);
  }
  auto* late = new String(u"late", -1);
  late->addRef();
  late->dropRef();
  late->dropRef();
  tickMillis();
  std::fputs("locks alive", stderr);
}

// Registered before any static of the program is built (a constructor of
// the first priority runs before every C++ initialiser), so it runs after
// every destructor of the at-exit list.
[[gnu::constructor(101)]] void registerLastExitRoutine() { std::atexit(checkLocksAfterEverything); }

[[noreturn]] void exitWithStatics() {
  checkLocksAtExit = true;
  static Holder holder{new String(u"held", -1)};
  static Announcer first{"first"};
  static Announcer second{"second"};
  std::exit(0);
}

TEST(StaticObjects, AtExitStaticsGoInReverseAndLocksOutliveThem) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exitWithStatics(), ::testing::ExitedWithCode(0), "second;first;dropped;locks alive");
}

}  // namespace
}  // namespace ixo
