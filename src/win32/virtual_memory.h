// Virtual memory of the stand-in over mmap and mprotect. Reservations are
// PROT_NONE mappings that take no memory, aligned to the Win32 allocation
// granularity of 64 KB; committing changes the protection of whole pages
// inside one reservation; decommitting maps fresh pages over the range, so
// the memory is given back and recommitted pages read as zero. Releasing
// takes the base of a reservation and frees all of it.
#pragma once
#include "win32/types.h"

constexpr DWORD MEM_COMMIT = 0x00001000;
constexpr DWORD MEM_RESERVE = 0x00002000;
constexpr DWORD MEM_DECOMMIT = 0x00004000;
constexpr DWORD MEM_RELEASE = 0x00008000;

constexpr DWORD PAGE_NOACCESS = 0x01;
constexpr DWORD PAGE_READONLY = 0x02;
constexpr DWORD PAGE_READWRITE = 0x04;
constexpr DWORD PAGE_EXECUTE = 0x10;
constexpr DWORD PAGE_EXECUTE_READ = 0x20;
constexpr DWORD PAGE_EXECUTE_READWRITE = 0x40;

constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;

struct SYSTEM_INFO {
  WORD wProcessorArchitecture;
  WORD wReserved;
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  uintptr_t dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
};

// MEM_RESERVE makes a new reservation (at the given address rounded down to
// 64 KB, or anywhere); MEM_COMMIT with an address commits pages of an
// existing reservation (ERROR_INVALID_ADDRESS outside one); MEM_COMMIT
// without an address reserves and commits at once. The answer is the start
// of what was reserved or committed.
LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD type, DWORD protect);
// MEM_DECOMMIT of a range (size 0 with a reservation's base: all of it), or
// MEM_RELEASE of a whole reservation (its base, size 0).
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD type);
// Changes the protection of committed pages; the old protection is that of
// the first page.
BOOL VirtualProtect(LPVOID address, SIZE_T size, DWORD newProtect, DWORD* oldProtect);
void GetSystemInfo(SYSTEM_INFO* information);

namespace win32 {
constexpr SIZE_T allocationGranularity = 65536;
}
