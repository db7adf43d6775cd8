// Classes of the chains that ReflectedChains runs: see ../one/Levels.java.
package chains.levels.two;

public class Levels {
    public static class R_1fin_1non_2non extends chains.levels.one.Levels.R_1fin_1non { }
    public static class R_1fin_2non extends chains.levels.one.Levels.R_1fin { }
    public static class R_1fin_2non_2non extends chains.levels.two.Levels.R_1fin_2non { }
    public static class R_1pkg_1fin_2non extends chains.levels.one.Levels.R_1pkg_1fin { }
    public static class R_1pkg_1non_2fin extends chains.levels.one.Levels.R_1pkg_1non { public final int m() { return 2; } public static int v(R_1pkg_1non_2fin x) { return x.m(); } }
    public static class R_1pkg_1non_2non extends chains.levels.one.Levels.R_1pkg_1non { }
    public static class R_1pkg_1non_2pkg extends chains.levels.one.Levels.R_1pkg_1non { int m() { return 2; } public static int v(R_1pkg_1non_2pkg x) { return x.m(); } }
    public static class R_1pkg_1non_2pri extends chains.levels.one.Levels.R_1pkg_1non { private int m() { return 2; } public static int v(R_1pkg_1non_2pri x) { return x.m(); } }
    public static class R_1pkg_1non_2pub extends chains.levels.one.Levels.R_1pkg_1non { public int m() { return 2; } public static int v(R_1pkg_1non_2pub x) { return x.m(); } }
    public static class R_1pkg_1non_2sta extends chains.levels.one.Levels.R_1pkg_1non { static int m() { return 2; } }
    public static class R_1pkg_1pkg_2fin extends chains.levels.one.Levels.R_1pkg_1pkg { public final int m() { return 2; } public static int v(R_1pkg_1pkg_2fin x) { return x.m(); } }
    public static class R_1pkg_1pkg_2non extends chains.levels.one.Levels.R_1pkg_1pkg { }
    public static class R_1pkg_1pkg_2pkg extends chains.levels.one.Levels.R_1pkg_1pkg { int m() { return 2; } public static int v(R_1pkg_1pkg_2pkg x) { return x.m(); } }
    public static class R_1pkg_1pkg_2pri extends chains.levels.one.Levels.R_1pkg_1pkg { private int m() { return 2; } public static int v(R_1pkg_1pkg_2pri x) { return x.m(); } }
    public static class R_1pkg_1pkg_2pub extends chains.levels.one.Levels.R_1pkg_1pkg { public int m() { return 2; } public static int v(R_1pkg_1pkg_2pub x) { return x.m(); } }
    public static class R_1pkg_1pkg_2sta extends chains.levels.one.Levels.R_1pkg_1pkg { static int m() { return 2; } }
    public static class R_1pkg_1pub_2fin extends chains.levels.one.Levels.R_1pkg_1pub { public final int m() { return 2; } public static int v(R_1pkg_1pub_2fin x) { return x.m(); } }
    public static class R_1pkg_1pub_2non extends chains.levels.one.Levels.R_1pkg_1pub { }
    public static class R_1pkg_1pub_2pub extends chains.levels.one.Levels.R_1pkg_1pub { public int m() { return 2; } public static int v(R_1pkg_1pub_2pub x) { return x.m(); } }
    public static class R_1pkg_2fin extends chains.levels.one.Levels.R_1pkg { public final int m() { return 1; } public static int v(R_1pkg_2fin x) { return x.m(); } }
    public static class R_1pkg_2fin_2non extends chains.levels.two.Levels.R_1pkg_2fin { }
    public static class R_1pkg_2non extends chains.levels.one.Levels.R_1pkg { }
    public static class R_1pkg_2non_2fin extends chains.levels.two.Levels.R_1pkg_2non { public final int m() { return 2; } public static int v(R_1pkg_2non_2fin x) { return x.m(); } }
    public static class R_1pkg_2non_2non extends chains.levels.two.Levels.R_1pkg_2non { }
    public static class R_1pkg_2non_2pkg extends chains.levels.two.Levels.R_1pkg_2non { int m() { return 2; } public static int v(R_1pkg_2non_2pkg x) { return x.m(); } }
    public static class R_1pkg_2non_2pri extends chains.levels.two.Levels.R_1pkg_2non { private int m() { return 2; } public static int v(R_1pkg_2non_2pri x) { return x.m(); } }
    public static class R_1pkg_2non_2pub extends chains.levels.two.Levels.R_1pkg_2non { public int m() { return 2; } public static int v(R_1pkg_2non_2pub x) { return x.m(); } }
    public static class R_1pkg_2non_2sta extends chains.levels.two.Levels.R_1pkg_2non { static int m() { return 2; } }
    public static class R_1pkg_2pkg extends chains.levels.one.Levels.R_1pkg { int m() { return 1; } public static int v(R_1pkg_2pkg x) { return x.m(); } }
    public static class R_1pkg_2pkg_2fin extends chains.levels.two.Levels.R_1pkg_2pkg { public final int m() { return 2; } public static int v(R_1pkg_2pkg_2fin x) { return x.m(); } }
    public static class R_1pkg_2pkg_2non extends chains.levels.two.Levels.R_1pkg_2pkg { }
    public static class R_1pkg_2pkg_2pkg extends chains.levels.two.Levels.R_1pkg_2pkg { int m() { return 2; } public static int v(R_1pkg_2pkg_2pkg x) { return x.m(); } }
    public static class R_1pkg_2pkg_2pub extends chains.levels.two.Levels.R_1pkg_2pkg { public int m() { return 2; } public static int v(R_1pkg_2pkg_2pub x) { return x.m(); } }
    public static class R_1pkg_2pri extends chains.levels.one.Levels.R_1pkg { private int m() { return 1; } public static int v(R_1pkg_2pri x) { return x.m(); } }
    public static class R_1pkg_2pri_2fin extends chains.levels.two.Levels.R_1pkg_2pri { public final int m() { return 2; } public static int v(R_1pkg_2pri_2fin x) { return x.m(); } }
    public static class R_1pkg_2pri_2non extends chains.levels.two.Levels.R_1pkg_2pri { }
    public static class R_1pkg_2pri_2pkg extends chains.levels.two.Levels.R_1pkg_2pri { int m() { return 2; } public static int v(R_1pkg_2pri_2pkg x) { return x.m(); } }
    public static class R_1pkg_2pri_2pri extends chains.levels.two.Levels.R_1pkg_2pri { private int m() { return 2; } public static int v(R_1pkg_2pri_2pri x) { return x.m(); } }
    public static class R_1pkg_2pri_2pub extends chains.levels.two.Levels.R_1pkg_2pri { public int m() { return 2; } public static int v(R_1pkg_2pri_2pub x) { return x.m(); } }
    public static class R_1pkg_2pri_2sta extends chains.levels.two.Levels.R_1pkg_2pri { static int m() { return 2; } }
    public static class R_1pkg_2pub extends chains.levels.one.Levels.R_1pkg { public int m() { return 1; } public static int v(R_1pkg_2pub x) { return x.m(); } }
    public static class R_1pkg_2pub_2fin extends chains.levels.two.Levels.R_1pkg_2pub { public final int m() { return 2; } public static int v(R_1pkg_2pub_2fin x) { return x.m(); } }
    public static class R_1pkg_2pub_2non extends chains.levels.two.Levels.R_1pkg_2pub { }
    public static class R_1pkg_2pub_2pub extends chains.levels.two.Levels.R_1pkg_2pub { public int m() { return 2; } public static int v(R_1pkg_2pub_2pub x) { return x.m(); } }
    public static class R_1pkg_2sta extends chains.levels.one.Levels.R_1pkg { static int m() { return 1; } }
    public static class R_1pkg_2sta_2non extends chains.levels.two.Levels.R_1pkg_2sta { }
    public static class R_1pkg_2sta_2sta extends chains.levels.two.Levels.R_1pkg_2sta { static int m() { return 2; } }
    public static class R_1pri_1fin_2non extends chains.levels.one.Levels.R_1pri_1fin { }
    public static class R_1pri_1non_2fin extends chains.levels.one.Levels.R_1pri_1non { public final int m() { return 2; } public static int v(R_1pri_1non_2fin x) { return x.m(); } }
    public static class R_1pri_1non_2non extends chains.levels.one.Levels.R_1pri_1non { }
    public static class R_1pri_1non_2pkg extends chains.levels.one.Levels.R_1pri_1non { int m() { return 2; } public static int v(R_1pri_1non_2pkg x) { return x.m(); } }
    public static class R_1pri_1non_2pri extends chains.levels.one.Levels.R_1pri_1non { private int m() { return 2; } public static int v(R_1pri_1non_2pri x) { return x.m(); } }
    public static class R_1pri_1non_2pub extends chains.levels.one.Levels.R_1pri_1non { public int m() { return 2; } public static int v(R_1pri_1non_2pub x) { return x.m(); } }
    public static class R_1pri_1non_2sta extends chains.levels.one.Levels.R_1pri_1non { static int m() { return 2; } }
    public static class R_1pri_1pkg_2fin extends chains.levels.one.Levels.R_1pri_1pkg { public final int m() { return 2; } public static int v(R_1pri_1pkg_2fin x) { return x.m(); } }
    public static class R_1pri_1pkg_2non extends chains.levels.one.Levels.R_1pri_1pkg { }
    public static class R_1pri_1pkg_2pkg extends chains.levels.one.Levels.R_1pri_1pkg { int m() { return 2; } public static int v(R_1pri_1pkg_2pkg x) { return x.m(); } }
    public static class R_1pri_1pkg_2pri extends chains.levels.one.Levels.R_1pri_1pkg { private int m() { return 2; } public static int v(R_1pri_1pkg_2pri x) { return x.m(); } }
    public static class R_1pri_1pkg_2pub extends chains.levels.one.Levels.R_1pri_1pkg { public int m() { return 2; } public static int v(R_1pri_1pkg_2pub x) { return x.m(); } }
    public static class R_1pri_1pkg_2sta extends chains.levels.one.Levels.R_1pri_1pkg { static int m() { return 2; } }
    public static class R_1pri_1pri_2fin extends chains.levels.one.Levels.R_1pri_1pri { public final int m() { return 2; } public static int v(R_1pri_1pri_2fin x) { return x.m(); } }
    public static class R_1pri_1pri_2non extends chains.levels.one.Levels.R_1pri_1pri { }
    public static class R_1pri_1pri_2pkg extends chains.levels.one.Levels.R_1pri_1pri { int m() { return 2; } public static int v(R_1pri_1pri_2pkg x) { return x.m(); } }
    public static class R_1pri_1pri_2pri extends chains.levels.one.Levels.R_1pri_1pri { private int m() { return 2; } public static int v(R_1pri_1pri_2pri x) { return x.m(); } }
    public static class R_1pri_1pri_2pub extends chains.levels.one.Levels.R_1pri_1pri { public int m() { return 2; } public static int v(R_1pri_1pri_2pub x) { return x.m(); } }
    public static class R_1pri_1pri_2sta extends chains.levels.one.Levels.R_1pri_1pri { static int m() { return 2; } }
    public static class R_1pri_1pub_2fin extends chains.levels.one.Levels.R_1pri_1pub { public final int m() { return 2; } public static int v(R_1pri_1pub_2fin x) { return x.m(); } }
    public static class R_1pri_1pub_2non extends chains.levels.one.Levels.R_1pri_1pub { }
    public static class R_1pri_1pub_2pub extends chains.levels.one.Levels.R_1pri_1pub { public int m() { return 2; } public static int v(R_1pri_1pub_2pub x) { return x.m(); } }
    public static class R_1pri_1sta_2fin extends chains.levels.one.Levels.R_1pri_1sta { public final int m() { return 2; } public static int v(R_1pri_1sta_2fin x) { return x.m(); } }
    public static class R_1pri_1sta_2non extends chains.levels.one.Levels.R_1pri_1sta { }
    public static class R_1pri_1sta_2pkg extends chains.levels.one.Levels.R_1pri_1sta { int m() { return 2; } public static int v(R_1pri_1sta_2pkg x) { return x.m(); } }
    public static class R_1pri_1sta_2pri extends chains.levels.one.Levels.R_1pri_1sta { private int m() { return 2; } public static int v(R_1pri_1sta_2pri x) { return x.m(); } }
    public static class R_1pri_1sta_2pub extends chains.levels.one.Levels.R_1pri_1sta { public int m() { return 2; } public static int v(R_1pri_1sta_2pub x) { return x.m(); } }
    public static class R_1pri_1sta_2sta extends chains.levels.one.Levels.R_1pri_1sta { static int m() { return 2; } }
    public static class R_1pri_2fin extends chains.levels.one.Levels.R_1pri { public final int m() { return 1; } public static int v(R_1pri_2fin x) { return x.m(); } }
    public static class R_1pri_2fin_2non extends chains.levels.two.Levels.R_1pri_2fin { }
    public static class R_1pri_2non extends chains.levels.one.Levels.R_1pri { }
    public static class R_1pri_2non_2fin extends chains.levels.two.Levels.R_1pri_2non { public final int m() { return 2; } public static int v(R_1pri_2non_2fin x) { return x.m(); } }
    public static class R_1pri_2non_2non extends chains.levels.two.Levels.R_1pri_2non { }
    public static class R_1pri_2non_2pkg extends chains.levels.two.Levels.R_1pri_2non { int m() { return 2; } public static int v(R_1pri_2non_2pkg x) { return x.m(); } }
    public static class R_1pri_2non_2pri extends chains.levels.two.Levels.R_1pri_2non { private int m() { return 2; } public static int v(R_1pri_2non_2pri x) { return x.m(); } }
    public static class R_1pri_2non_2pub extends chains.levels.two.Levels.R_1pri_2non { public int m() { return 2; } public static int v(R_1pri_2non_2pub x) { return x.m(); } }
    public static class R_1pri_2non_2sta extends chains.levels.two.Levels.R_1pri_2non { static int m() { return 2; } }
    public static class R_1pri_2pkg extends chains.levels.one.Levels.R_1pri { int m() { return 1; } public static int v(R_1pri_2pkg x) { return x.m(); } }
    public static class R_1pri_2pkg_2fin extends chains.levels.two.Levels.R_1pri_2pkg { public final int m() { return 2; } public static int v(R_1pri_2pkg_2fin x) { return x.m(); } }
    public static class R_1pri_2pkg_2non extends chains.levels.two.Levels.R_1pri_2pkg { }
    public static class R_1pri_2pkg_2pkg extends chains.levels.two.Levels.R_1pri_2pkg { int m() { return 2; } public static int v(R_1pri_2pkg_2pkg x) { return x.m(); } }
    public static class R_1pri_2pkg_2pub extends chains.levels.two.Levels.R_1pri_2pkg { public int m() { return 2; } public static int v(R_1pri_2pkg_2pub x) { return x.m(); } }
    public static class R_1pri_2pri extends chains.levels.one.Levels.R_1pri { private int m() { return 1; } public static int v(R_1pri_2pri x) { return x.m(); } }
    public static class R_1pri_2pri_2fin extends chains.levels.two.Levels.R_1pri_2pri { public final int m() { return 2; } public static int v(R_1pri_2pri_2fin x) { return x.m(); } }
    public static class R_1pri_2pri_2non extends chains.levels.two.Levels.R_1pri_2pri { }
    public static class R_1pri_2pri_2pkg extends chains.levels.two.Levels.R_1pri_2pri { int m() { return 2; } public static int v(R_1pri_2pri_2pkg x) { return x.m(); } }
    public static class R_1pri_2pri_2pri extends chains.levels.two.Levels.R_1pri_2pri { private int m() { return 2; } public static int v(R_1pri_2pri_2pri x) { return x.m(); } }
    public static class R_1pri_2pri_2pub extends chains.levels.two.Levels.R_1pri_2pri { public int m() { return 2; } public static int v(R_1pri_2pri_2pub x) { return x.m(); } }
    public static class R_1pri_2pri_2sta extends chains.levels.two.Levels.R_1pri_2pri { static int m() { return 2; } }
    public static class R_1pri_2pub extends chains.levels.one.Levels.R_1pri { public int m() { return 1; } public static int v(R_1pri_2pub x) { return x.m(); } }
    public static class R_1pri_2pub_2fin extends chains.levels.two.Levels.R_1pri_2pub { public final int m() { return 2; } public static int v(R_1pri_2pub_2fin x) { return x.m(); } }
    public static class R_1pri_2pub_2non extends chains.levels.two.Levels.R_1pri_2pub { }
    public static class R_1pri_2pub_2pub extends chains.levels.two.Levels.R_1pri_2pub { public int m() { return 2; } public static int v(R_1pri_2pub_2pub x) { return x.m(); } }
    public static class R_1pri_2sta extends chains.levels.one.Levels.R_1pri { static int m() { return 1; } }
    public static class R_1pri_2sta_2non extends chains.levels.two.Levels.R_1pri_2sta { }
    public static class R_1pri_2sta_2sta extends chains.levels.two.Levels.R_1pri_2sta { static int m() { return 2; } }
    public static class R_1pub_1fin_2non extends chains.levels.one.Levels.R_1pub_1fin { }
    public static class R_1pub_1non_2fin extends chains.levels.one.Levels.R_1pub_1non { public final int m() { return 2; } public static int v(R_1pub_1non_2fin x) { return x.m(); } }
    public static class R_1pub_1non_2non extends chains.levels.one.Levels.R_1pub_1non { }
    public static class R_1pub_1non_2pub extends chains.levels.one.Levels.R_1pub_1non { public int m() { return 2; } public static int v(R_1pub_1non_2pub x) { return x.m(); } }
    public static class R_1pub_1pub_2fin extends chains.levels.one.Levels.R_1pub_1pub { public final int m() { return 2; } public static int v(R_1pub_1pub_2fin x) { return x.m(); } }
    public static class R_1pub_1pub_2non extends chains.levels.one.Levels.R_1pub_1pub { }
    public static class R_1pub_1pub_2pub extends chains.levels.one.Levels.R_1pub_1pub { public int m() { return 2; } public static int v(R_1pub_1pub_2pub x) { return x.m(); } }
    public static class R_1pub_2fin extends chains.levels.one.Levels.R_1pub { public final int m() { return 1; } public static int v(R_1pub_2fin x) { return x.m(); } }
    public static class R_1pub_2fin_2non extends chains.levels.two.Levels.R_1pub_2fin { }
    public static class R_1pub_2non extends chains.levels.one.Levels.R_1pub { }
    public static class R_1pub_2non_2fin extends chains.levels.two.Levels.R_1pub_2non { public final int m() { return 2; } public static int v(R_1pub_2non_2fin x) { return x.m(); } }
    public static class R_1pub_2non_2non extends chains.levels.two.Levels.R_1pub_2non { }
    public static class R_1pub_2non_2pub extends chains.levels.two.Levels.R_1pub_2non { public int m() { return 2; } public static int v(R_1pub_2non_2pub x) { return x.m(); } }
    public static class R_1pub_2pub extends chains.levels.one.Levels.R_1pub { public int m() { return 1; } public static int v(R_1pub_2pub x) { return x.m(); } }
    public static class R_1pub_2pub_2fin extends chains.levels.two.Levels.R_1pub_2pub { public final int m() { return 2; } public static int v(R_1pub_2pub_2fin x) { return x.m(); } }
    public static class R_1pub_2pub_2non extends chains.levels.two.Levels.R_1pub_2pub { }
    public static class R_1pub_2pub_2pub extends chains.levels.two.Levels.R_1pub_2pub { public int m() { return 2; } public static int v(R_1pub_2pub_2pub x) { return x.m(); } }
    public static class R_1sta_1non_2fin extends chains.levels.one.Levels.R_1sta_1non { public final int m() { return 2; } public static int v(R_1sta_1non_2fin x) { return x.m(); } }
    public static class R_1sta_1non_2non extends chains.levels.one.Levels.R_1sta_1non { }
    public static class R_1sta_1non_2pkg extends chains.levels.one.Levels.R_1sta_1non { int m() { return 2; } public static int v(R_1sta_1non_2pkg x) { return x.m(); } }
    public static class R_1sta_1non_2pri extends chains.levels.one.Levels.R_1sta_1non { private int m() { return 2; } public static int v(R_1sta_1non_2pri x) { return x.m(); } }
    public static class R_1sta_1non_2pub extends chains.levels.one.Levels.R_1sta_1non { public int m() { return 2; } public static int v(R_1sta_1non_2pub x) { return x.m(); } }
    public static class R_1sta_1non_2sta extends chains.levels.one.Levels.R_1sta_1non { static int m() { return 2; } }
    public static class R_1sta_1sta_2fin extends chains.levels.one.Levels.R_1sta_1sta { public final int m() { return 2; } public static int v(R_1sta_1sta_2fin x) { return x.m(); } }
    public static class R_1sta_1sta_2non extends chains.levels.one.Levels.R_1sta_1sta { }
    public static class R_1sta_1sta_2pkg extends chains.levels.one.Levels.R_1sta_1sta { int m() { return 2; } public static int v(R_1sta_1sta_2pkg x) { return x.m(); } }
    public static class R_1sta_1sta_2pri extends chains.levels.one.Levels.R_1sta_1sta { private int m() { return 2; } public static int v(R_1sta_1sta_2pri x) { return x.m(); } }
    public static class R_1sta_1sta_2pub extends chains.levels.one.Levels.R_1sta_1sta { public int m() { return 2; } public static int v(R_1sta_1sta_2pub x) { return x.m(); } }
    public static class R_1sta_1sta_2sta extends chains.levels.one.Levels.R_1sta_1sta { static int m() { return 2; } }
    public static class R_1sta_2fin extends chains.levels.one.Levels.R_1sta { public final int m() { return 1; } public static int v(R_1sta_2fin x) { return x.m(); } }
    public static class R_1sta_2fin_2non extends chains.levels.two.Levels.R_1sta_2fin { }
    public static class R_1sta_2non extends chains.levels.one.Levels.R_1sta { }
    public static class R_1sta_2non_2fin extends chains.levels.two.Levels.R_1sta_2non { public final int m() { return 2; } public static int v(R_1sta_2non_2fin x) { return x.m(); } }
    public static class R_1sta_2non_2non extends chains.levels.two.Levels.R_1sta_2non { }
    public static class R_1sta_2non_2pkg extends chains.levels.two.Levels.R_1sta_2non { int m() { return 2; } public static int v(R_1sta_2non_2pkg x) { return x.m(); } }
    public static class R_1sta_2non_2pri extends chains.levels.two.Levels.R_1sta_2non { private int m() { return 2; } public static int v(R_1sta_2non_2pri x) { return x.m(); } }
    public static class R_1sta_2non_2pub extends chains.levels.two.Levels.R_1sta_2non { public int m() { return 2; } public static int v(R_1sta_2non_2pub x) { return x.m(); } }
    public static class R_1sta_2non_2sta extends chains.levels.two.Levels.R_1sta_2non { static int m() { return 2; } }
    public static class R_1sta_2pkg extends chains.levels.one.Levels.R_1sta { int m() { return 1; } public static int v(R_1sta_2pkg x) { return x.m(); } }
    public static class R_1sta_2pkg_2fin extends chains.levels.two.Levels.R_1sta_2pkg { public final int m() { return 2; } public static int v(R_1sta_2pkg_2fin x) { return x.m(); } }
    public static class R_1sta_2pkg_2non extends chains.levels.two.Levels.R_1sta_2pkg { }
    public static class R_1sta_2pkg_2pkg extends chains.levels.two.Levels.R_1sta_2pkg { int m() { return 2; } public static int v(R_1sta_2pkg_2pkg x) { return x.m(); } }
    public static class R_1sta_2pkg_2pub extends chains.levels.two.Levels.R_1sta_2pkg { public int m() { return 2; } public static int v(R_1sta_2pkg_2pub x) { return x.m(); } }
    public static class R_1sta_2pri extends chains.levels.one.Levels.R_1sta { private int m() { return 1; } public static int v(R_1sta_2pri x) { return x.m(); } }
    public static class R_1sta_2pri_2fin extends chains.levels.two.Levels.R_1sta_2pri { public final int m() { return 2; } public static int v(R_1sta_2pri_2fin x) { return x.m(); } }
    public static class R_1sta_2pri_2non extends chains.levels.two.Levels.R_1sta_2pri { }
    public static class R_1sta_2pri_2pkg extends chains.levels.two.Levels.R_1sta_2pri { int m() { return 2; } public static int v(R_1sta_2pri_2pkg x) { return x.m(); } }
    public static class R_1sta_2pri_2pri extends chains.levels.two.Levels.R_1sta_2pri { private int m() { return 2; } public static int v(R_1sta_2pri_2pri x) { return x.m(); } }
    public static class R_1sta_2pri_2pub extends chains.levels.two.Levels.R_1sta_2pri { public int m() { return 2; } public static int v(R_1sta_2pri_2pub x) { return x.m(); } }
    public static class R_1sta_2pri_2sta extends chains.levels.two.Levels.R_1sta_2pri { static int m() { return 2; } }
    public static class R_1sta_2pub extends chains.levels.one.Levels.R_1sta { public int m() { return 1; } public static int v(R_1sta_2pub x) { return x.m(); } }
    public static class R_1sta_2pub_2fin extends chains.levels.two.Levels.R_1sta_2pub { public final int m() { return 2; } public static int v(R_1sta_2pub_2fin x) { return x.m(); } }
    public static class R_1sta_2pub_2non extends chains.levels.two.Levels.R_1sta_2pub { }
    public static class R_1sta_2pub_2pub extends chains.levels.two.Levels.R_1sta_2pub { public int m() { return 2; } public static int v(R_1sta_2pub_2pub x) { return x.m(); } }
    public static class R_1sta_2sta extends chains.levels.one.Levels.R_1sta { static int m() { return 1; } }
    public static class R_1sta_2sta_2non extends chains.levels.two.Levels.R_1sta_2sta { }
    public static class R_1sta_2sta_2sta extends chains.levels.two.Levels.R_1sta_2sta { static int m() { return 2; } }
}
