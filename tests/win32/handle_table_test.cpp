/*
 * Tests the handle table: registerHandle gives a shared kernel object a HANDLE, lookupHandle and
 * lookupHandleAs find it again, and CloseHandle drops the table's reference. Probe sets a caller's
 * flag in its destructor, so each test sees exactly when the last shared owner lets go.
 */
#include "win32/handle_table.h"

#include <gtest/gtest.h>

namespace {

// Its destructor writes through the pointer, so the flag must outlive every Probe made with it.
class Probe : public win32::KernelObject {
 public:
  explicit Probe(bool* destroyed) : destroyed_(destroyed) {}
  ~Probe() override { *destroyed_ = true; }

 private:
  bool* destroyed_;
};

// A second kernel-object type, so a lookup typed as Probe can meet an object of another kind.
class Other : public win32::KernelObject {};

}  // namespace

TEST(Win32HandleTable, HandlesNameTheirObjectUntilClosed) {
  bool destroyed = false;
  HANDLE h = win32::registerHandle(std::make_shared<Probe>(&destroyed));
  ASSERT_NE(h, nullptr);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_NE(win32::lookupHandleAs<Probe>(h), nullptr);
  EXPECT_TRUE(CloseHandle(h));
  // The table held the only reference, so closing the handle destroys the object at once.
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(win32::lookupHandle(h), nullptr);
  // The failed lookup leaves ERROR_INVALID_HANDLE as the last error.
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(CloseHandle(h));
}

TEST(Win32HandleTable, StaleHandleDoesNotReachTheSlotsNextObject) {
  bool first = false, second = false;
  HANDLE old = win32::registerHandle(std::make_shared<Probe>(&first));
  CloseHandle(old);
  HANDLE fresh = win32::registerHandle(std::make_shared<Probe>(&second));
  // The slot is reused with a new generation: the old value stays dead.
  EXPECT_NE(old, fresh);
  EXPECT_EQ(win32::lookupHandle(old), nullptr);
  EXPECT_NE(win32::lookupHandle(fresh), nullptr);
  CloseHandle(fresh);
}

TEST(Win32HandleTable, ForgedAndWronglyTypedHandlesFail) {
  HANDLE forged[] = {nullptr, INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(uintptr_t{12345}),
                     reinterpret_cast<HANDLE>((uintptr_t{1} << 32) | 0xFFFFF)};
  for (HANDLE h : forged) {
    EXPECT_EQ(win32::lookupHandle(h), nullptr);
    EXPECT_FALSE(CloseHandle(h));
  }
  HANDLE h = win32::registerHandle(std::make_shared<Other>());
  EXPECT_EQ(win32::lookupHandleAs<Probe>(h), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(h);
}

TEST(Win32HandleTable, ObjectOutlivesCloseWhileInUse) {
  bool destroyed = false;
  HANDLE h = win32::registerHandle(std::make_shared<Probe>(&destroyed));
  // The reference the lookup returns shares ownership, so the object survives the handle being
  // closed.
  auto inUse = win32::lookupHandleAs<Probe>(h);
  CloseHandle(h);
  EXPECT_FALSE(destroyed);
  inUse.reset();
  EXPECT_TRUE(destroyed);
}
