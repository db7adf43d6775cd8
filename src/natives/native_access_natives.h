// Natives of the class library's native-access class: read and write a
// field of any object by name, past the language's access rules, and make
// an instance of a class, optionally running its no-argument constructor
// whatever its visibility.
//
// Field by name is declared twice, an int form and a reference form, bound
// to one function that learns its form from the key. Each form reaches
// only fields of its own width and kind, so language code cannot turn a
// number into a reference or write half of a two-word value:
// - the int form: fields of one-word primitive types (int, short, char,
//   byte, boolean, float as its bits); a written value is narrowed to the
//   field's type as the interpreter's stores would (byte and short
//   sign-extended, char zero-extended, boolean its lowest bit);
// - the reference form: reference fields, written only with null or a live
//   object of the field's type;
// - long and double fields answer 0 to both and are never written.
// Without a name the int form reaches field 1, the native peer word, when
// that slot holds a one-word primitive. A peer id written there stays a
// number: every native that reads it goes through the peer table, which
// refuses an id that is forged, stale or of another kind.
#pragma once

#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows nativeAccessNatives();

}  // namespace ixo
