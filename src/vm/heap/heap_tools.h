// Heap debugging tools: the reference finder, which explains why an object
// is still alive by a chain of referrers back to a root, and the object
// census, which counts live objects by type and reports which counts grew
// since a snapshot.
//
// The reference finder walks what the collector walks and borrows its mark
// bits and root marking. Marks left behind would make a later collection
// skip the objects behind them, so the finder clears every mark bit (and
// puts back the dead-flag column, which marking uses as its stack) before
// each round of its search and once more when it ends; then a collection
// runs, as after every search.
//
// Everything here runs under the VmLock. Both tools allocate their result
// Strings only after counting or searching, so the result is not part of
// what it describes.
#pragma once
#include <cstdint>

#include "platform/buffer.h"
#include "platform/hash_table.h"
#include "platform/ref_object.h"
#include "vm/classes/native_binding.h"

namespace ixo {

// Live objects counted by type name: an instance under its class's
// internal name, an array under its type name ("[I", "[Ljava.lang.String;").
class ObjectCensus : public RefObject {
 public:
  // Report flags of appendDifferences.
  static constexpr int32_t kReportGrowth = 1;
  static constexpr int32_t kReportShrinking = 2;

  // Empties the counts and counts every live handle; answers the number of
  // live objects.
  int32_t take();
  // The count of the type name, 0 when absent.
  int32_t countOf(WideView typeName);
  // "name = count, " for every type.
  void appendCounts(TextBuffer& out);
  // "name = difference, " for every type of this census whose difference
  // (this count - the other's, or the other way round when reversed) is
  // not 0 and whose sign the flags ask for; numbers as "%i".
  void appendDifferences(ObjectCensus& other, bool reversed, int32_t flags, TextBuffer& out);

 private:
  // Values are counted Count objects; visitEntry's codes 100 (append the
  // count), 200 and 201 (append the difference) do the appends.
  class Counts : public StringTable {
   public:
    void visitEntry(HashEntry* entry, int32_t code, void* context) override;
  };

  Counts counts_;
};

// The reference finder's text for the object: "Is thrown exception" or
// "Is handling exception" for the exception slots; otherwise a line for
// each referrer found ("<handle> (<class>)<=(<superclass>)" or
// "<handle> (array)") and the root reached ("Is on native stack", "Is in
// static variable ", "Is in a Thread", ...), or "Not found!" when the chain
// leads to no root. `report` receives the static field's description and
// the diagnostics of reference slots that hold no handle. Ends with no mark
// bit set and a collection run.
void findReferences(uint32_t target, TextBuffer& text, TextBuffer& report);

NativeRows heapToolNatives();

}  // namespace ixo
