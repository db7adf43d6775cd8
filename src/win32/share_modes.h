// Share modes of the stand-in's file handles. Linux has none, so the
// stand-in keeps one process-wide table of the files that CreateFileW has
// open, keyed by device and inode, and checks each new open against it by
// the Win32 rule: an open that reads (writes) needs every earlier open of the
// file to share reading (writing), and an open that does not share reading
// (writing) needs that no earlier open reads (writes). Opens without read or
// write access neither check nor count. An open's entry leaves the table
// when its handle closes.
#pragma once
#include <sys/types.h>

#include "win32/types.h"

namespace win32 {

// One open's place in the table; the destructor gives it back.
class ShareClaim {
 public:
  ShareClaim() = default;
  ShareClaim(ShareClaim&& other) noexcept { *this = static_cast<ShareClaim&&>(other); }
  ShareClaim& operator=(ShareClaim&& other) noexcept;
  ~ShareClaim() { release(); }

  // Takes a place for an open of the file (device, inode) with the access
  // (GENERIC_READ and GENERIC_WRITE count) and the share mode. False, with
  // ERROR_SHARING_VIOLATION, when an open already in the table conflicts;
  // a place this claim held before is given back first.
  bool claim(dev_t device, ino_t inode, DWORD access, DWORD shareMode);
  // Gives the place back (nothing when none is held).
  void release();

 private:
  bool held_ = false;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  DWORD access_ = 0;
  DWORD shareMode_ = 0;
};

}  // namespace win32
