// The class-loading world of the class fuzz targets (class_file_fuzzer and
// packed_pool_fuzzer): one input's classes are defined against a fixed set
// of core classes and must not change what the next input sees.
//
// Memory. Classes of the system loader live in the permanent ClassArea and
// a definition that fails keeps what it took, so a fuzzer that defines for
// the system loader uses up the class arena's window within seconds (a
// 12-byte class file may declare 65535 fields). The world therefore
//   - puts back the class tables as they stood after the core classes were
//     defined before every input (input classes drop out of every lookup,
//     and their records are never reached again);
//   - unloads the classes of the user loader after every input, which
//     gives their class blocks back: a class block still in use afterwards
//     is a leak of class unloading and aborts the input;
//   - renews the whole class arena (a fresh reservation with a fresh
//     ClassArea and class blocks) once an input leaves it more than
//     kArenaBudget in use, and defines the core classes again in it.
// Renewing is safe because between inputs no state outside the class
// tables, the hooks and the class pool keeps a pointer into the arena (the
// linker's interned names would: the targets never call internClassName).
//
// Class sources. The world has sources of its own with an empty container
// table, so a class that is neither core nor the input's is looked for
// only in the class path "./": run the targets in a directory without
// class files, or they become part of the input.
#pragma once
#include <cstdint>

#include "vm/classes/class_record.h"
#include "vm/classes/class_source.h"

namespace ixo::fuzz {

// The user loader of the inputs. Loading through a loader answers "not
// found" until the interpreter arrives, so any handle other than 0 serves.
constexpr uint32_t kUserLoader = 100001;

class ClassWorld {
 public:
  // The arena space an input may leave in use before it is renewed. The
  // window holds 2 GB; a class takes some MB at most, though the tables of
  // a class pool take what its header declares (space that stays
  // untouched, so it costs no memory).
  static constexpr uint64_t kArenaBudget = uint64_t{256} << 20;

  // The process's world, set up on first use.
  static ClassWorld& get();

  // Before an input: only the core classes are loaded, nothing is pending,
  // no class pool is in force and the hooks are the world's.
  void begin();
  // After an input: unloads the user loader's classes and renews the arena
  // when needed. Aborts when the definitions left a superclass resolution
  // under way or the unloaded classes did not give every class block back.
  void end();

 private:
  ClassWorld();

  void defineCoreClasses();
  void renewArena();

  ResourceProviders providers_;
  Containers containers_{providers_};
  ClassSources sources_{containers_, providers_};
  // The tables and hooks as they stand after the core classes.
  ClassTables core_;
  ClassHooks hooks_{};
  uint64_t blocksInUse_ = 0;
};

// Runs the linker's resolution and lookups over the class: every
// constant-pool index as a class, field and method reference and as a
// constant, every index of its method index space with a lookup of that
// method by name, its fields by name, its superclass and the core
// interfaces for assignability, and its attribute table. Failures are
// cleared as they come.
void exerciseClass(ClassRecord* record);

}  // namespace ixo::fuzz
