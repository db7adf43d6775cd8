/*
 * Checks read-only file mappings. A view shows the file's bytes and stays valid after its mapping
 * and file handles close. Mappings or views that ask for more access, size or offset than the file
 * allows are refused with specific errors.
 */
#include "win32/file_mapping.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "scratch_directory.h"
#include "win32/errors.h"
#include "win32/file_system.h"
#include "win32/files.h"

namespace {

class Win32FileMapping : public ::testing::Test {
 protected:
  HANDLE open(const std::string& name, const std::string& data, DWORD access = GENERIC_READ) {
    // The file is rewritten on each call before it is opened, so the handle sees exactly the data
    // passed in.
    std::ofstream(scratch.path(name), std::ios::binary) << data;
    return CreateFileW(scratch.wide(name).c_str(), access, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }

  ScratchDirectory scratch;
};

TEST_F(Win32FileMapping, AViewShowsTheFileAndOutlivesItsHandles) {
  std::string data(100000, 'x');
  data.replace(0, 5, "start");
  HANDLE file = open("f", data);
  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  auto* view = static_cast<const char*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0));
  ASSERT_NE(view, nullptr);
  // Both handles close before the view is read, so the view alone must keep the bytes reachable.
  CloseHandle(mapping);
  CloseHandle(file);
  EXPECT_EQ(std::string(view, data.size()), data);
  EXPECT_TRUE(UnmapViewOfFile(view));
  // A second unmap of the same address fails, because that view is already gone.
  EXPECT_FALSE(UnmapViewOfFile(view));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
}

TEST_F(Win32FileMapping, WhatCannotBeMappedIsRefused) {
  HANDLE empty = open("empty", "");
  // An empty file, with size 0 requested, leaves nothing to map.
  EXPECT_EQ(CreateFileMappingW(empty, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_INVALID);
  CloseHandle(empty);

  HANDLE writeOnly = open("w", "data", GENERIC_WRITE);
  EXPECT_EQ(CreateFileMappingW(writeOnly, nullptr, PAGE_READONLY, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  CloseHandle(writeOnly);

  HANDLE file = open("f", "data");
  // On a handle opened only for reading, a read-write mapping is refused. So is a maximum size of
  // 5 past the four-byte file.
  EXPECT_EQ(CreateFileMappingW(file, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 5, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
  ASSERT_NE(mapping, nullptr);
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  // A five-byte view of the four-byte mapping is refused as an access error, not a size error. An
  // offset of 4096 is refused as misaligned.
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 5), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 4096, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MAPPED_ALIGNMENT);
  // A file handle is refused where a mapping handle is expected.
  EXPECT_EQ(MapViewOfFile(file, FILE_MAP_READ, 0, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  CloseHandle(mapping);
  CloseHandle(file);
}

}  // namespace
