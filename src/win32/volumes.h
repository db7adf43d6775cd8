// Drives and volumes of the stand-in. Linux has no drive letters: the root
// "/" is the one volume, so the logical drives are the single root "/" (and
// the drive mask has one bit, bit 0). Every directory may be given where
// Win32 wants a volume root; the answer is that of the file system holding
// the directory, found by its device in /proc/self/mountinfo. A null root
// means the current directory.
//
// Drive types by file-system type: tmpfs and ramfs are RAM disks; nfs,
// cifs, smb3, 9p and sshfs are remote; iso9660 and udf are CD-ROMs; every
// other file system is fixed. A path that is not a directory has no root.
// Volume information: the volume name is empty (Linux file systems are
// known by mount point, not label), the file-system name is the mount's type
// ("ext4", "tmpfs", ...), the serial number is the low word of the file
// system's id, names are case-sensitive and Unicode.
#pragma once
#include "win32/types.h"

constexpr UINT DRIVE_UNKNOWN = 0;
constexpr UINT DRIVE_NO_ROOT_DIR = 1;
constexpr UINT DRIVE_REMOVABLE = 2;
constexpr UINT DRIVE_FIXED = 3;
constexpr UINT DRIVE_REMOTE = 4;
constexpr UINT DRIVE_CDROM = 5;
constexpr UINT DRIVE_RAMDISK = 6;

constexpr DWORD FILE_CASE_SENSITIVE_SEARCH = 0x1;
constexpr DWORD FILE_CASE_PRESERVED_NAMES = 0x2;
constexpr DWORD FILE_UNICODE_ON_DISK = 0x4;
constexpr DWORD FILE_READ_ONLY_VOLUME = 0x80000;

constexpr UINT SEM_FAILCRITICALERRORS = 0x0001;
constexpr UINT SEM_NOGPFAULTERRORBOX = 0x0002;
constexpr UINT SEM_NOOPENFILEERRORBOX = 0x8000;

DWORD GetLogicalDrives();
// "/", its NUL and the closing NUL; the answer is 2.
DWORD GetLogicalDriveStringsW(DWORD size, LPWSTR buffer);
DWORD GetLogicalDriveStringsA(DWORD size, LPSTR buffer);
UINT GetDriveTypeW(LPCWSTR root);
UINT GetDriveTypeA(LPCSTR root);
// A name buffer that is given must hold the name and its NUL, else the call
// fails with ERROR_INSUFFICIENT_BUFFER.
BOOL GetVolumeInformationW(LPCWSTR root, LPWSTR volumeName, DWORD volumeNameSize, DWORD* serialNumber,
                           DWORD* maximumComponentLength, DWORD* fileSystemFlags, LPWSTR fileSystemName,
                           DWORD fileSystemNameSize);
BOOL GetVolumeInformationA(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize, DWORD* serialNumber,
                           DWORD* maximumComponentLength, DWORD* fileSystemFlags, LPSTR fileSystemName,
                           DWORD fileSystemNameSize);
BOOL GetDiskFreeSpaceExW(LPCWSTR directory, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* totalBytes,
                         ULARGE_INTEGER* totalFreeBytes);
BOOL GetDiskFreeSpaceExA(LPCSTR directory, ULARGE_INTEGER* freeToCaller, ULARGE_INTEGER* totalBytes,
                         ULARGE_INTEGER* totalFreeBytes);
// Recorded and answered only: Linux shows no dialogs for missing media.
UINT SetErrorMode(UINT mode);
