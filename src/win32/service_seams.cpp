/*
 * One process-wide ServiceSeams, made on first call, never destroyed.
 */
#include "win32/service_seams.h"

namespace win32 {

ServiceSeams& serviceSeams() {
  static ServiceSeams* seams = new ServiceSeams;
  return *seams;
}

}  // namespace win32
