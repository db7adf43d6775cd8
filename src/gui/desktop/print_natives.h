// The natives of the class library's print class (ixo/fx/print/PrintJob_h):
// the printer list and the printer-choice texts, print jobs (field 1,
// "nativeJob", holds the job's id), documents and pages with their metrics
// in points, a graphics context on the page, and images printed stretched
// or made for the printer (gui/desktop/print_job.h).
#pragma once

#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows printNatives();

}  // namespace ixo
