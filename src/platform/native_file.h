// Files and directories: NativeFile is a path with the file-system
// operations that the launcher, the class sources, the library loader and
// the file natives need (status, size, times, attributes, streams,
// creating, deleting, renaming, listing, drives and volumes).
//
// Path form: the joins put "/" between a path and a name; a "\" inside a
// name is kept, one at the end becomes "/" and a final "/" is dropped unless
// it follows ":" (a drive root). Most operations take an optional child
// name (a view with a null text means none) and then act on the path joined
// with it. Failures answer false, 0 or -1 and record nothing, except the
// stream openings, which hand their error back.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/error_text.h"
#include "platform/ref_object.h"
#include "platform/string.h"

namespace ixo {

class FileStream;

// One entry of a listing: its name (the text) with its size, last-write time
// (local time) and status bits.
class FileInfo : public TextBuffer {
 public:
  int64_t size = 0;
  DateTime modified{};
  int32_t status = 0;
};

// The entries of a listing in their order; owns them.
class FileList {
 public:
  FileList() = default;
  ~FileList() { clear(); }
  FileList(const FileList&) = delete;
  FileList& operator=(const FileList&) = delete;

  int32_t count() const { return entries_.length; }
  FileInfo& operator[](int32_t index) const { return *static_cast<FileInfo*>(entries_.items()[index]); }
  // Takes over the entry; false (the entry freed) when memory runs out.
  bool add(FileInfo* entry);
  // Puts entry order[i] at place i, for every i below count().
  bool reorder(const int32_t* order);
  void clear();

 private:
  Vector entries_;
};

class NativeFile : public RefObject {
 public:
  // Status bits.
  static constexpr int32_t kExists = 0x1;
  static constexpr int32_t kDirectory = 0x2;
  static constexpr int32_t kFile = 0x4;  // exists and is no directory
  static constexpr int32_t kReadOnly = 0x8;
  static constexpr int32_t kHidden = 0x10;

  // Attribute bits of setAttributes.
  static constexpr int32_t kHiddenAttribute = 0x1000;
  static constexpr int32_t kSystemAttribute = 0x2000;
  static constexpr int32_t kArchiveAttribute = 0x4000;
  static constexpr int32_t kReadOnlyAttribute = 0x8000;
  static constexpr int32_t kUsersAccess = 0x40000;  // not an attribute: grants the "Users" group access

  // Operations of setAttributes.
  static constexpr int32_t kReadAttributes = 0;
  static constexpr int32_t kChangeAttributes = 1;
  static constexpr int32_t kSupportedAttributes = 2;

  // Listing flags.
  static constexpr int32_t kDescending = 0x1;
  static constexpr int32_t kDirectoriesLast = 0x2;  // when grouping
  static constexpr int32_t kNoFiles = 0x4;
  static constexpr int32_t kNoDirectories = 0x8;  // not with kMatchFilesOnly
  static constexpr int32_t kByTime = 0x10;
  static constexpr int32_t kUnsorted = 0x40;
  static constexpr int32_t kUngrouped = 0x80;
  // List everything; keep every directory and the files that matchWildcard
  // finds matching.
  static constexpr int32_t kMatchFilesOnly = 0x100;
  static constexpr int32_t kFirstOnly = 0x200;  // and unsorted
  static constexpr int32_t kBySize = 0x400;
  static constexpr int32_t kNoHidden = 0x800;

  // Drive types.
  static constexpr int32_t kRemovable = 1;
  static constexpr int32_t kCdRom = 2;
  static constexpr int32_t kRemote = 4;
  static constexpr int32_t kRamDisk = 8;
  static constexpr int32_t kFixed = 16;

  // An empty path.
  NativeFile() = default;
  // The path of setPath(parent, name).
  NativeFile(const NativeFile* parent, WideView name) { setPath(parent, name); }

  // Replaces the path: the parent's path joined with the name, or the name
  // alone without a trailing separator.
  void setPath(const NativeFile* parent, WideView name);
  WideView path() const { return path_.view(); }
  // Appends the path, a "/" unless the path ends in a separator, and the
  // name; an empty name appends neither.
  void joinPath(WideView name, TextBuffer& out) const;
  // For texts of two units or more: a final "\" becomes "/", and a final
  // "/" goes unless it follows ":".
  static void stripTrailingSeparator(TextBuffer& text);
  // Appends directory/name (the name alone when the directory's text is
  // null) in the form setPath makes.
  static void appendChildPath(TextBuffer& out, WideView name, WideView directory);

  // Status bits; 0 when the path does not exist.
  virtual int32_t status(WideView child = {});
  // kReadAttributes: the asked bits that are set; kChangeAttributes: sets
  // and clears attributes and then reports the bits of both (kUsersAccess
  // grants access instead and answers kUsersAccess or 0);
  // kSupportedAttributes: the asked bits that exist.
  virtual int32_t setAttributes(int32_t operation, int32_t setBits, int32_t clearBits, WideView child = {});
  // The size, -1 when there is no such file.
  virtual int64_t length(WideView child = {});
  // Reads the last-write time into the record, or sets it from the record.
  virtual bool modifiedTime(DateTime& record, bool get);
  // A stream on the full path opened with the mode text ("r", "rw", "w"),
  // at position 0; null with error (the caller's) on failure.
  virtual FileStream* openStream(const char* modeText, IoError*& error);
  // "rw" on a fresh file, or at the end of the file when appending. A
  // directory is never replaced: it fails as a file that cannot be removed.
  virtual FileStream* openForWrite(bool append, IoError*& error);
  virtual FileStream* openForRead(IoError*& error);
  // True for the extensions EXE and COM in any letter case.
  virtual bool isExecutable();
  virtual bool canCreate() { return true; }
  // Makes a new empty file; false when it exists or cannot be made.
  virtual bool createNew();
  // A new NativeFile (count 1) with the path of setPath(parent, name); the
  // receiver's own path plays no part. Null when memory runs out.
  virtual NativeFile* child(const NativeFile* parent, WideView name);
  // Deletes the file or the empty directory; true too when the path is gone.
  virtual bool remove(WideView child = {});
  // Makes the directory (not its parents); true when it is one already.
  virtual bool makeDirectory();
  // True too when the move failed but the source is gone and the target is
  // there.
  virtual bool renameTo(const NativeFile& other);
  // The entries of the directory that match the pattern ("*.*" when empty),
  // filtered and ordered by the listing flags, into the list (emptied
  // first). False when memory ran out.
  virtual bool list(WideView pattern, int32_t flags, FileList& out);
  // Both append the drive roots joined by "|".
  virtual bool listRoots(TextBuffer& out);
  virtual bool listDriveRoots(TextBuffer& out);
  virtual int32_t driveType();
  // Appends "name=...|filesystem=..." of the volume and then, after "|",
  // "total-bytes=...|free-bytes=..." of the disk, each part when it can be
  // had; false when neither could.
  virtual bool diskInfo(TextBuffer& out);

  // The full form of the path with "/" for every "\".
  void fullPath(TextBuffer& out) const;

 private:
  // The path, or the path joined with the child when one is given.
  void target(WideView child, TextBuffer& out) const;

  TextBuffer path_;
};

// Win32's wildcard match as the class library's file filters define it:
// "?" is one character, and "*" takes the rest of the name when the
// pattern has no "." after it that leads to more text, else it skips to
// just after the name's last "."; letters match without regard to case.
bool matchWildcard(WideView name, WideView pattern);

// Turns every "/" and "\" of the text into "\".
void toBackslashes(TextBuffer& text);

}  // namespace ixo
