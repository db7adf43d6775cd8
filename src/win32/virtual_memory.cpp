/*
 * Emulates the Win32 virtual memory calls with mmap. Each reservation is a PROT_NONE,
 * MAP_NORESERVE mapping aligned to the allocation granularity. It is kept in a global map by its
 * base address, together with a PageTable of each page's Win32 protection, under one mutex that
 * the three Virtual calls take. Committing mprotects pages and marks them; decommitting maps fresh
 * PROT_NONE pages over them, discarding their contents, and marks them 0. Releasing unmaps a whole
 * reservation.
 */
#include "win32/virtual_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <vector>

#include "win32/errors.h"
#include "win32/service_seams.h"

namespace {

// The protection of each page of a reservation (0: not committed), kept
// only for the span from its lowest to its highest page ever committed:
// pages outside it are not committed. So a large reservation of which
// little is used, wherever in it, costs no more than what is used.
class PageTable {
 public:
  BYTE protection(uintptr_t page) const {
    // The lower-bound test runs first, so the unsigned subtraction cannot wrap.
    return page >= first_ && page - first_ < pages_.size() ? pages_[page - first_] : 0;
  }

  // Sets pages [from, to) to the protection.
  void set(uintptr_t from, uintptr_t to, BYTE protect) {
    // Only committing grows the table; a 0 protection just clears pages it already covers, because
    // uncovered pages already read as 0.
    if (protect != 0) cover(from, to);
    uintptr_t end = first_ + pages_.size();
    for (uintptr_t page = std::max(from, first_); page < std::min(to, end); ++page) pages_[page - first_] = protect;
  }

 private:
  // For example, a table at first_ 10 holding 5 pages, covering 7 to 20, gains 3 zeroed pages in
  // front with first_ set to 7, and is then resized to 13 pages.
  void cover(uintptr_t from, uintptr_t to) {
    if (pages_.empty()) {
      first_ = from;
      pages_.assign(to - from, 0);
      return;
    }
    if (from < first_) {
      pages_.insert(pages_.begin(), first_ - from, 0);
      first_ = from;
    }
    if (to - first_ > pages_.size()) pages_.resize(to - first_, 0);
  }

  uintptr_t first_ = 0;
  std::vector<BYTE> pages_;
};

struct Reservation {
  uintptr_t size;
  PageTable pages;
};

struct Reservations {
  std::mutex lock;
  std::map<uintptr_t, Reservation> byBase;
};

Reservations& reservations() {
  // The instance is never destroyed, so it stays usable during static destruction.
  static Reservations* instance = new Reservations;
  return *instance;
}

uintptr_t pageSize() {
  static const uintptr_t size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return size;
}

uintptr_t roundDown(uintptr_t value, uintptr_t unit) { return value / unit * unit; }

// The Linux protection of a Win32 one; -1 for one not supported.
int linuxProtection(DWORD protect) {
  switch (protect) {
    case PAGE_NOACCESS: return PROT_NONE;
    case PAGE_READONLY: return PROT_READ;
    case PAGE_READWRITE: return PROT_READ | PROT_WRITE;
    case PAGE_EXECUTE: return PROT_EXEC;
    case PAGE_EXECUTE_READ: return PROT_READ | PROT_EXEC;
    case PAGE_EXECUTE_READWRITE: return PROT_READ | PROT_WRITE | PROT_EXEC;
    default: return -1;
  }
}

constexpr int reservedFlags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;

// True when (address, size) is non-empty and its end, rounded up to a
// granule, stays below the top of the address space.
bool rangeFits(uintptr_t address, SIZE_T size) {
  // One granule of headroom is kept, so that rounding the end up to a page or a granule cannot
  // wrap past the top of the address space.
  uintptr_t room = UINTPTR_MAX - win32::allocationGranularity;
  return size != 0 && size <= room && address <= room - size;
}

// The page range [start, end) of (address, size) when it lies inside one
// reservation; null otherwise.
Reservation* findRange(Reservations& all, uintptr_t address, SIZE_T size, uintptr_t& start, uintptr_t& end,
                       uintptr_t& base) {
  if (!rangeFits(address, size)) return nullptr;
  start = roundDown(address, pageSize());
  // With 4096-byte pages, address 0x10010 and size 0x20 give start 0x10000 and end 0x11000.
  end = roundDown(address + size + pageSize() - 1, pageSize());
  // This finds the last reservation whose base is at or below start, so only the end needs
  // checking against its size.
  auto it = all.byBase.upper_bound(start);
  if (it == all.byBase.begin()) return nullptr;
  --it;
  base = it->first;
  if (end > base + it->second.size) return nullptr;
  return &it->second;
}

void markPages(Reservation& reservation, uintptr_t base, uintptr_t start, uintptr_t end, BYTE protect) {
  // Converts the addresses into page indices counted from the reservation base.
  reservation.pages.set((start - base) / pageSize(), (end - base) / pageSize(), protect);
}

// Maps a new reservation of size bytes at base (0: anywhere, aligned to the
// granularity); null with the last error set.
void* mapReservation(uintptr_t base, uintptr_t size) {
  if (base != 0) {
    void* at = mmap(reinterpret_cast<void*>(base), size, PROT_NONE, reservedFlags | MAP_FIXED_NOREPLACE, -1, 0);
    // MAP_FIXED_NOREPLACE fails with EEXIST when anything is already mapped there, and that is
    // reported as an invalid address.
    if (at == MAP_FAILED) SetLastError(errno == EEXIST ? ERROR_INVALID_ADDRESS : win32::errorFromErrno(errno));
    return at == MAP_FAILED ? nullptr : at;
  }
  // Over-reserve by a granule and trim both ends to the aligned part.
  uintptr_t slack = win32::allocationGranularity - pageSize();
  if (size + slack < size) return SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  void* raw = mmap(nullptr, size + slack, PROT_NONE, reservedFlags, -1, 0);
  if (raw == MAP_FAILED) return SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  uintptr_t first = reinterpret_cast<uintptr_t>(raw);
  uintptr_t aligned = roundDown(first + win32::allocationGranularity - 1, win32::allocationGranularity);
  if (aligned > first) munmap(raw, aligned - first);
  // Unmaps the tail left beyond the aligned block, which is slack minus the head already removed.
  if (first + size + slack > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), first + slack - aligned);
  return reinterpret_cast<void*>(aligned);
}

LPVOID reserve(Reservations& all, uintptr_t address, SIZE_T size) {
  uintptr_t base = roundDown(address, win32::allocationGranularity);
  if (!rangeFits(address, size)) return SetLastError(ERROR_INVALID_PARAMETER), nullptr;
  // The length is measured from the granule base: with 4096-byte pages and a 0x10000 granule,
  // address 0x12345 and size 0x100 give base 0x10000 and length 0x3000.
  uintptr_t length = roundDown(address + size + pageSize() - 1, pageSize()) - base;
  uint64_t limit = win32::serviceSeams().reservationLimit;
  // A limit of 0 means no limit is set.
  if (limit > 0 && length > limit) return SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  void* at = mapReservation(base, length);
  if (at == nullptr) return nullptr;
  all.byBase[reinterpret_cast<uintptr_t>(at)] = Reservation{length, {}};
  return at;
}

LPVOID commit(Reservations& all, uintptr_t address, SIZE_T size, DWORD protect) {
  uintptr_t start, end, base;
  Reservation* reservation = findRange(all, address, size, start, end, base);
  if (reservation == nullptr) return SetLastError(ERROR_INVALID_ADDRESS), nullptr;
  // Callers have already checked protect, so linuxProtection cannot return -1 here.
  if (mprotect(reinterpret_cast<void*>(start), end - start, linuxProtection(protect)) != 0) {
    return SetLastError(ERROR_NOT_ENOUGH_MEMORY), nullptr;
  }
  markPages(*reservation, base, start, end, static_cast<BYTE>(protect));
  return reinterpret_cast<LPVOID>(start);
}

BOOL decommit(Reservations& all, uintptr_t address, SIZE_T size) {
  auto whole = all.byBase.find(address);
  // A size of 0 at an exact reservation base decommits the whole reservation; anywhere else, a
  // size of 0 fails the range check.
  if (size == 0 && whole != all.byBase.end()) size = whole->second.size;
  uintptr_t start, end, base;
  Reservation* reservation = findRange(all, address, size, start, end, base);
  if (reservation == nullptr) return SetLastError(ERROR_INVALID_ADDRESS), FALSE;
  // MAP_FIXED replaces the pages, dropping their contents and their memory while keeping the
  // address range reserved.
  void* fresh = mmap(reinterpret_cast<void*>(start), end - start, PROT_NONE, reservedFlags | MAP_FIXED, -1, 0);
  if (fresh == MAP_FAILED) return win32::setLastErrorFromErrno(), FALSE;
  markPages(*reservation, base, start, end, 0);
  return TRUE;
}

BOOL release(Reservations& all, uintptr_t address, SIZE_T size) {
  // Only a whole reservation is released, and only with size 0 and its exact base address.
  if (size != 0) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  auto it = all.byBase.find(address);
  if (it == all.byBase.end()) return SetLastError(ERROR_INVALID_ADDRESS), FALSE;
  munmap(reinterpret_cast<void*>(address), it->second.size);
  all.byBase.erase(it);
  return TRUE;
}

}  // namespace

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect) {
  // The type must be MEM_RESERVE, MEM_COMMIT or both.
  if (size == 0 || linuxProtection(protect) < 0 || (type & ~(MEM_COMMIT | MEM_RESERVE)) != 0 || type == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Reservations& all = reservations();
  std::lock_guard<std::mutex> guard(all.lock);
  uintptr_t at = reinterpret_cast<uintptr_t>(address);
  // A null address reserves even for MEM_COMMIT alone, and the block is then committed whole.
  if ((type & MEM_RESERVE) || at == 0) {
    LPVOID base = reserve(all, at, size);
    if (base == nullptr || !(type & MEM_COMMIT)) return base;
    if (commit(all, reinterpret_cast<uintptr_t>(base), all.byBase[reinterpret_cast<uintptr_t>(base)].size,
               protect) == nullptr) {
      // Saves the commit's error so that the release cannot overwrite it.
      DWORD error = GetLastError();
      release(all, reinterpret_cast<uintptr_t>(base), 0);
      SetLastError(error);
      return nullptr;
    }
    return base;
  }
  // Commits inside an existing reservation; the address need not be aligned to a granule.
  return commit(all, at, size, protect);
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD type) {
  Reservations& all = reservations();
  std::lock_guard<std::mutex> guard(all.lock);
  uintptr_t at = reinterpret_cast<uintptr_t>(address);
  // The type must be exactly one of the two values; a combination of them is rejected.
  if (type == MEM_DECOMMIT) return decommit(all, at, size);
  if (type == MEM_RELEASE) return release(all, at, size);
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

BOOL VirtualProtect(LPVOID address, SIZE_T size, DWORD newProtect, DWORD* oldProtect) {
  int protection = linuxProtection(newProtect);
  if (protection < 0 || oldProtect == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  Reservations& all = reservations();
  std::lock_guard<std::mutex> guard(all.lock);
  uintptr_t start, end, base;
  Reservation* reservation = findRange(all, reinterpret_cast<uintptr_t>(address), size, start, end, base);
  if (reservation == nullptr) return SetLastError(ERROR_INVALID_ADDRESS), FALSE;
  // Every page is checked before any is changed, so a range with an uncommitted page is left
  // untouched.
  for (uintptr_t page = start; page < end; page += pageSize()) {
    if (reservation->pages.protection((page - base) / pageSize()) == 0) {
      return SetLastError(ERROR_INVALID_ADDRESS), FALSE;
    }
  }
  if (mprotect(reinterpret_cast<void*>(start), end - start, protection) != 0) {
    return win32::setLastErrorFromErrno(), FALSE;
  }
  *oldProtect = reservation->pages.protection((start - base) / pageSize());
  markPages(*reservation, base, start, end, static_cast<BYTE>(newProtect));
  return TRUE;
}

void GetSystemInfo(SYSTEM_INFO* information) {
  *information = SYSTEM_INFO{};
  long processors = sysconf(_SC_NPROCESSORS_ONLN);
  information->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
  information->dwPageSize = static_cast<DWORD>(pageSize());
  information->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(win32::allocationGranularity);
  information->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(uintptr_t{0x00007FFFFFFEFFFF});
  information->dwNumberOfProcessors = processors > 0 ? static_cast<DWORD>(processors) : 1;
  // 8 processors give 0xFF; 64 or more give all ones, because shifting by 64 would be undefined.
  information->dwActiveProcessorMask =
      information->dwNumberOfProcessors >= 64 ? ~uintptr_t{0} : (uintptr_t{1} << information->dwNumberOfProcessors) - 1;
  information->dwProcessorType = 8664;
  information->dwAllocationGranularity = static_cast<DWORD>(win32::allocationGranularity);
}
