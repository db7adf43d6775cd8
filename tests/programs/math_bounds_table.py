#!/usr/bin/env python3
"""Writes the tables of MathBounds.java: for each argument, the exact value of
the function to 200 bits as hi + lo, hi the correctly rounded double and lo
the rest rounded to a double. Run it after changing the arguments below; it
rewrites the part of MathBounds.java between its two table markers.
Needs python3-mpmath."""
import os
import struct

import mpmath

mpmath.mp.prec = 200
HERE = os.path.dirname(os.path.abspath(__file__))
TARGET = os.path.join(HERE, 'MathBounds.java')
BEGIN = '    // Tables written by math_bounds_table.py'
END = '    // End of the written tables'


def double(bits):
    return struct.unpack('<d', struct.pack('<Q', bits))[0]


def bits(value):
    return struct.unpack('<Q', struct.pack('<d', value))[0]


def around(value, count=2):
    """The double nearest to value and its count neighbours on either side, as bits."""
    centre = bits(float(value))
    return [centre + i for i in range(-count, count + 1)]


def negated(points):
    return [point ^ (1 << 63) for point in points]


LN2 = mpmath.log(2)
SQRT2 = mpmath.sqrt(2)

# Arguments where log(x) / ln 10 strays beyond 1 ulp, the example
# first; then where the reduction switches at sqrt(2) 2^k, near 1, powers of
# two and of ten, the ends of the range and subnormals.
LOG10 = [0x402309ca51666368, 0x3fe33c27627ef78c, 0x3fd47fc568392c71, 0x3fd5f7641a1e54e3,
         0x400921870bafa8cd, 0x3fc19f1192ddf22b, 0x400823d9fcf24367, 0x3f2609fd6cb9c677,
         0x4180481c552a7ea4, 0x0af28aa41fd65ed6, 0x74e796ba2f5b5f12, 0x46848bde0f8ed2e2,
         0x32d6c7c29f3f9090, 0x25bf499854ebafae, 0x2577c88adf75baa6, 0x32e35034121ceb37,
         0x4d332817bb82d391, 0x5a71bd8996c75a95, 0x3ffadc0b1ab39a1c, 0x3fe8c5b68ef3269d,
         0x3ffbabafa527edbc]
for k in (-1073, -1060, -1022, -10, -1, 0, 1, 52, 1023):
    LOG10 += around(SQRT2 * mpmath.mpf(2) ** k, 1)
LOG10 += around(1, 3) + around(mpmath.mpf(2) ** -600, 1) + around(mpmath.mpf(2) ** 500, 1)
LOG10 += [bits(float(mpmath.mpf(10) ** n)) for n in (-320, -310, -300, -1, 1, 22, 23, 308)]
LOG10 += [0x0000000000000001, 0x000fffffffffffff, 0x0010000000000000, 0x7fefffffffffffff]

# Where the old expm1 strayed beyond 1 ulp (the example first);
# where the reduction by k ln 2 moves to the next k; tiny arguments; where
# the result rounds to -1 or to e^x; near overflow.
EXPM1 = [0x3faa3c66023714a0, 0x3f9e6909d9a4efc0, 0x3fba0567f3165a20, 0x3fb9c1c72b4db190,
         0x3fc56e520c5368fc, 0x3fb9fdfd61d8b958, 0xbfb968d03d0f0148, 0xbfaad0573b61a380,
         0xbfabfa193c5c2e30, 0xbfbf29410d7262e8, 0xbfbf9f760b514ee0, 0xbfdf729d6b14b082,
         0xbf7be3c67ccdf500, 0xbfdfdde89c2394d4, 0x3fb66fd4dd7d3c70, 0xbfdeb7cbc5c00cb0]
for k in (0, 1, 2, 5, 30, 64):
    EXPM1 += around((k + mpmath.mpf(1) / 2) * LN2, 1) + negated(around((k + mpmath.mpf(1) / 2) * LN2, 1))
EXPM1 += around(mpmath.mpf(2) ** -54, 1) + negated(around(mpmath.mpf(2) ** -54, 1))
EXPM1 += around(mpmath.mpf(2) ** -30, 1) + around(45, 1) + negated(around(45, 1)) + around(37.5, 1)
EXPM1 += negated(around(37.5, 1)) + around(mpmath.log(2 ** 1024), 1) + around(1e-300, 0) + around(700, 0)

# Where the old tanh strayed beyond 2.5 ulps or close to it; the
# descending steps of the issue; where 2|x| crosses (k + 1/2) ln 2; tiny
# arguments; where the result reaches 1.
TANH = [0x3f7e7cd565192400, 0x3f8ebcdde5e0ac80, 0xbfb57dd5b105c330, 0xbf976dfca4ed2a40,
        0xbfb571fbf8e43690, 0xbf687b83f943ee00, 0x3fa6ba9f0b9bcd70, 0x3fb55b13db2df848,
        0x3fb57575a599c0c8, 0x3fabb6f6c08474e0, 0x3f663e840a266000, 0xbfb5c48587083668,
        0x3fefffffffffff4c, 0x3fefffffffffff4d]
for k in (0, 1, 3, 10, 26):
    TANH += around((k + mpmath.mpf(1) / 2) * LN2 / 2, 1) + negated(around((k + mpmath.mpf(1) / 2) * LN2 / 2, 1))
TANH += around(mpmath.mpf(2) ** -28, 1) + negated(around(mpmath.mpf(2) ** -28, 1)) + around(1, 1)
TANH += around(19, 0) + around(19.1, 0) + around(22, 1) + negated(around(22, 1))

# Where the old sinh came closest to 2.5 ulps; reduction boundaries, tiny
# arguments, where e^-|x| stops showing and near overflow.
SINH = [0x3f9b9418f37b7c40, 0xbfccedf28bfb2b08, 0x3fc5f3f52b8da0c8, 0x3fc95975cfdb8610,
        0x3f9d4e9362c54ec0, 0xbfc8aa974ceda400, 0xbf9c49a2b25721c0, 0xbfac82d9a9b3dce0]
COSH = [0xbff03dec292a948c, 0x400620debd5e64bb, 0x4004b766f34972a8, 0xc00317cb225bd31c,
        0x40061bba739c7044, 0x3ffaac76cb01fb6c, 0xbffc643e301949f9, 0x40002ff94c7badda]
for k in (0, 1, 4, 20):
    middle = (k + mpmath.mpf(1) / 2) * LN2
    SINH += around(middle, 1) + negated(around(middle, 1))
    COSH += around(middle, 1) + negated(around(middle, 1))
SINH += around(mpmath.mpf(2) ** -28, 1) + negated(around(mpmath.mpf(2) ** -28, 1)) + around(22, 1)
SINH += negated(around(22, 1)) + around(710.4758600739439, 1) + around(709.7, 0)
COSH += around(mpmath.mpf(2) ** -27, 1) + around(mpmath.mpf(2) ** -26, 1) + around(22, 1)
COSH += negated(around(22, 1)) + around(710.4758600739439, 1) + around(0.001, 0)

# Pairs where sqrt(x*x + y*y) strays beyond 1 ulp; where the smaller stops
# counting (2^-54 of the larger); where the scaling starts; subnormals.
HYPOT = [(0x75f6edaf8377b072, 0x75c563868acc26cb), (0x42c8cc76c710870b, 0x4294744893f72d44),
         (0x0338766d58c23613, 0x02f0cf2b78ec1c1d), (0x5426e1cafa106cbd, 0x5409d6ba65bc13a5),
         (0x4e3132a07fbd9213, 0x4e303c007d4b5700), (0x04f339c50a291262, 0x04f1acf74fcc51b9),
         (0x0fa8bb26592a719d, 0x0fa36b5d4d5691b9), (0x72640ab7b3c97108, 0x7263fff90b8d8f80),
         (0x12a0fa70d4654fa3, 0x12a04718fee6f7d8), (0x0f12ce9c154a0ca6, 0x0f0ce34f1d047a05)]
for y in around(mpmath.mpf(2) ** -54, 1) + around(mpmath.mpf(2) ** -53, 0):
    HYPOT.append((bits(1.0), y))
for x in around(mpmath.mpf(2) ** 451, 1) + around(mpmath.mpf(2) ** -450, 1):
    HYPOT.append((x, bits(double(x) * 0.75)))
HYPOT += [(0x0000000000000003, 0x0000000000000004), (0x000fffffffffffff, 0x000ffffffffffffe),
          (0x7fefffffffffffff, 0x7fefffffffffffff), (0x7fefffffffffffff, 0x7fe0000000000000),
          (0x3ff0000000000000, 0x3ff0000000000000), (0x4008000000000000, 0x4010000000000000)]


def nearest(value):
    """value rounded to a double, halves to even, subnormals and overflow included."""
    if value == 0:
        return 0.0
    exponent = max(int(mpmath.floor(mpmath.log(abs(value), 2))) - 52, -1074)
    # The estimate of the exponent may be one off at a power of two; a
    # quotient of 2^53 or more takes the next quantum.
    if abs(value) >= mpmath.mpf(2) ** (exponent + 53):
        exponent += 1
    quotient = value / mpmath.mpf(2) ** exponent
    whole = int(mpmath.nint(quotient))
    if exponent + len(bin(abs(whole))) - 2 > 1024:
        return float('inf') if value > 0 else float('-inf')
    return float(mpmath.mpf(whole) * mpmath.mpf(2) ** exponent)


def row(arguments, exact):
    """The arguments' bits, then hi and lo; lo keeps the sign of the rest even where it is below MIN_VALUE."""
    hi = nearest(exact)
    rest = exact - mpmath.mpf(hi) if abs(hi) != float('inf') else 0
    lo = float(rest)
    if lo == 0 and rest != 0:
        lo = 5e-324 if rest > 0 else -5e-324
    cells = ['0x%016xL' % a for a in arguments] + ['0x%016xL' % bits(hi), '0x%016xL' % bits(lo)]
    return '        {' + ', '.join(cells) + '},'


def table(name, arguments, function):
    lines = ['    static final long[][] %s_TABLE = {' % name]
    for argument in arguments:
        lines.append(row([argument], function(mpmath.mpf(double(argument)))))
    return lines + ['    };']


def hypot_table():
    lines = ['    static final long[][] HYPOT_TABLE = {']
    for x, y in HYPOT:
        lines.append(row([x, y], mpmath.sqrt(mpmath.mpf(double(x)) ** 2 + mpmath.mpf(double(y)) ** 2)))
    return lines + ['    };']


def main():
    lines = [BEGIN]
    lines += table('LOG10', LOG10, mpmath.log10)
    lines += table('EXPM1', EXPM1, mpmath.expm1)
    lines += table('TANH', TANH, mpmath.tanh)
    lines += table('SINH', SINH, mpmath.sinh)
    lines += table('COSH', COSH, mpmath.cosh)
    lines += hypot_table()
    text = open(TARGET).read()
    start = text.index(BEGIN)
    end = text.index(END)
    open(TARGET, 'w').write(text[:start] + '\n'.join(lines) + '\n' + text[end:])


if __name__ == '__main__':
    main()
