// Shell natives: the static natives of the class library's shell services
// (ixo/sys/ShellServices_rrr: shortcuts, mail, opening documents, special
// folders, the platform id, the administrator test) and of its
// notification class (ixo/sys/Notifyb), over platform/shell_services.h and
// the stand-in's shell. They run inline on the machine's thread; a shortcut,
// a mail or an opened document may keep every green thread waiting.
//
// Failures of the shortcut, mail and open natives raise
// java/io/IOException with the platform's text; the others answer through
// their result. A special folder that cannot be found answers null.
#pragma once
#include <cstdint>

#include "vm/classes/native_binding.h"

namespace ixo {

// nativeSpecialFolderPath's codes; the top bit asks for the all-users
// folder.
enum SpecialFolderCode : uint32_t {
  kFolderPrograms = 2,
  kFolderStartMenu = 11,
  kFolderDesktop = 16,
  kFolderApplicationData = 22,
  kFolderAllUsers = 0x80000000u,
};

// nativeShellChangeNotify's operations.
enum ShellNotifyOperation : int32_t { kNotifyAssociations = 1, kNotifyDirectory = 2 };

NativeRows shellNatives();

}  // namespace ixo
