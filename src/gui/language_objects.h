// The class library's small records (pens, brushes, colours, rectangles,
// fonts, transform records) are read and written by field position. A
// record is used only when its class declares the expected kind of field
// in each position, so an object of another class can never have a
// reference read as a number or a number written over a reference.
#pragma once
#include <cstdint>

namespace ixo {

// The body of a live instance whose fields 1.. have the kinds of the
// layout, one letter a field: I int, F float, Z boolean, D double (two
// words), L any reference; null for no object, an array or another
// layout.
uint32_t* recordBody(uint32_t object, const char* layout);

}  // namespace ixo
