/*
 * Keeps three start-up lists as function-local statics, each built on its first call.
 */
#include "vm/base/start_settings.h"

namespace ixo {

TextBuffer& commandText() {
  static TextBuffer text;
  return text;
}

RefVector& nativeLibraryNames() {
  static RefVector names;
  return names;
}

RefVector& programArguments() {
  static RefVector arguments;
  return arguments;
}

}  // namespace ixo
