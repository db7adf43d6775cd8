// The big-integer natives: multiplication, division with remainder,
// modular power and the primality tests of the class library's big
// integers (classes ixo/math/BigInt_o... and ixo/math/PrimeTest3), over the
// arithmetic of natives/big_arithmetic.h.
//
// The language side holds a number as 32-bit words of its two's complement,
// least significant first, in one of two object shapes, told apart by the
// descriptors of the first two instance fields:
//   - a word vector (int[] words, int used): the words in use; 0 in use
//     reads as 0. The results of the natives are written into these: when
//     the array is shorter than the result, a new int[count + 1] replaces
//     it.
//   - a small-or-vector number (int, int[]): with a null array the int is
//     the value itself, else it is the number of words of the array in use.
// The primality natives take the small primes from a small-value cache, an
// object array whose element v + 100 is the small-or-vector number v.
//
// Everything the language side hands in is checked before the arithmetic
// sees it: no object or array gives java/lang/NullPointerException, an
// object of another shape or an array of another type
// java/lang/IllegalArgumentException, a length, count or index outside its
// array (computed in 64 bits) java/lang/ArrayIndexOutOfBoundsException.
// Arithmetic failures raise java/lang/ArithmeticException: a zero divisor
// ("BigInteger divide by zero"), a modulus that is not positive
// ("non-positive modulo"), a negative exponent ("negative exponent"), a
// value of more than kMaxBigIntWords words ("BigInteger would overflow
// supported range"). An arithmetic failure leaves the result objects as
// they were.
//
// Like the arithmetic's scratch vectors, the natives run on the machine's
// thread only.
#pragma once

#include "vm/classes/native_binding.h"

namespace ixo {

NativeRows bigIntegerNatives();

}  // namespace ixo
