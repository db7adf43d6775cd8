#include "platform/statics.h"

#include "platform/error_text.h"
#include "platform/locale_info.h"
#include "platform/ref_object.h"
#include "platform/resource.h"
#include "platform/task.h"
#include "platform/thread.h"
#include "platform/zip.h"

namespace ixo {

namespace {

// Rows of later layers go in at their place in the order; the machine's
// locks and buffers come first, the platform's own locks near the end.
constexpr StaticRow rows[] = {
    {9, "zip inflater and the compressed-bytes buffer",
     [] {
       zipInflater();
       zipCompressedBytes();
     }},
    {10, "zip lock", [] { zipLock(); }},
    {30, "ObjectPool", [] { objectPool(); }},
    {41, "resource-provider list and its lock", [] { resourceProviders(); }},
    {64, "tick counter lock and state", [] { tickClock(); }},
    {65, "wall-clock epoch", [] { currentTimeMillis(); }},
    {66, "threadTableLock and the thread table", [] { threadTableLock(); }},
    {67, "refCountLock", [] { refCountLock(); }},
    {68, "monitorRecordLock", [] { monitorRecordLock(); }},
    {69, "file-time epoch lock", [] { fileTimeEpochLock(); }},
    {70, "default LocaleInfo, collation lock, number lock and number-symbol cache",
     [] {
       defaultLocaleInfo();
       collationLock();
       numberLock();
       numberSymbols();
     }},
};

}  // namespace

std::span<const StaticRow> staticRows() { return rows; }

void buildStatics() {
  for (const StaticRow& row : rows) row.build();
}

namespace {

// The one initialiser of the platform that runs before main: every other
// process-wide object is built by an accessor, never by a namespace-scope
// constructor, so nothing else depends on the order in which files are
// initialised.
[[maybe_unused]] const bool builtBeforeEntry = (buildStatics(), true);

}  // namespace

}  // namespace ixo
