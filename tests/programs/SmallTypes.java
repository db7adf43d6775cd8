// byte, short, char and boolean: narrowing conversions, sign and zero
// extension, promotion to int in expressions and compound assignments that
// narrow again.
public class SmallTypes {
    static int[] samples = {0, 1, -1, 127, 128, 255, 256, -128, -129, 32767, 32768, 65535, 65536, -32769, 200, 40000};

    public static void main(String[] args) {
        for (int v : samples) {
            byte b = (byte) v;
            short s = (short) v;
            char c = (char) v;
            System.out.println(v + ": byte " + b + " short " + s + " char " + (int) c + " byte&0xff " + (b & 0xff)
                + " byte>>>4 " + (b >>> 4) + " short>>1 " + (s >> 1));
        }

        byte b = 127;
        b++;
        System.out.println("byte 127 ++ = " + b);
        b = -128;
        b--;
        System.out.println("byte -128 -- = " + b);
        b = 100;
        b += 200;
        System.out.println("byte 100 += 200 = " + b);
        byte x = 100, y = 100;
        System.out.println("byte 100 + 100 = " + (x + y) + " narrowed " + (byte) (x + y) + " product " + x * y);

        short s = 32767;
        s++;
        System.out.println("short 32767 ++ = " + s);
        s = 300;
        s *= 300;
        System.out.println("short 300 *= 300 = " + s);
        s = -1;
        System.out.println("short -1 >>> 1 = " + (s >>> 1) + " narrowed " + (short) (s >>> 1));
        s >>>= 1;
        System.out.println("short -1 >>>= 1 = " + s);

        char c = 65535;
        c++;
        System.out.println("char 65535 ++ = " + (int) c);
        c = 'A';
        c += 2;
        System.out.println("char A += 2 = " + c + " " + (int) c);
        System.out.println("char A + 1 = " + ('A' + 1) + " as char " + (char) ('A' + 1));
        char z = 'z';
        System.out.println("char compare " + (z > 'a') + " " + (char) (z - 25) + " " + Character.toUpperCase(z));
        c = (char) -2;
        System.out.println("char -2 = " + (int) c + " to short " + (short) c + " to byte " + (byte) c);

        long fromByte = (byte) -5;
        long fromChar = (char) -5;
        long fromShort = (short) -5;
        System.out.println("widen to long " + fromByte + " " + fromChar + " " + fromShort);

        byte[] bytes = {(byte) 0xff, (byte) 0x80, 0x7f, 0};
        short[] shorts = {(short) 0xffff, (short) 0x8000, 0x7fff};
        char[] chars = {(char) 0xffff, (char) 0x8000, 'a'};
        int total = 0;
        for (byte e : bytes) {
            total = total * 7 + e;
        }
        for (short e : shorts) {
            total = total * 7 + e;
        }
        for (char e : chars) {
            total = total * 7 + e;
        }
        System.out.println("array elements " + total);

        boolean t = true, f = false;
        System.out.println("boolean " + (t & f) + " " + (t | f) + " " + (t ^ t) + " " + (!t) + " " + (f || t)
            + " " + (t && f));
        boolean[] flags = new boolean[3];
        flags[1] = true;
        flags[2] ^= true;
        System.out.println("boolean array " + flags[0] + " " + flags[1] + " " + flags[2]);
    }
}
