// Classes of the chains that ReflectedChains runs, here and in the
// packages chains.levels.two and chains.levels.three. A class's name
// spells its chain from the root, one code per class: the package (1, 2
// or 3 for chains.levels.one, two or three), then how the class declares
// m(): pub public, pkg package-private, pri private, sta static
// (package-private), fin public and final, non not at all. m() of the
// class at depth d of its chain returns d; where the class declares an
// instance m(), v(x) calls x.m() on x declared as the class.
package chains.levels.one;

public class Levels {
    public static class R_1fin { public final int m() { return 0; } public static int v(R_1fin x) { return x.m(); } }
    public static class R_1fin_1non extends chains.levels.one.Levels.R_1fin { }
    public static class R_1fin_1non_1non extends chains.levels.one.Levels.R_1fin_1non { }
    public static class R_1fin_2non_1non extends chains.levels.two.Levels.R_1fin_2non { }
    public static class R_1pkg { int m() { return 0; } public static int v(R_1pkg x) { return x.m(); } }
    public static class R_1pkg_1fin extends chains.levels.one.Levels.R_1pkg { public final int m() { return 1; } public static int v(R_1pkg_1fin x) { return x.m(); } }
    public static class R_1pkg_1fin_1non extends chains.levels.one.Levels.R_1pkg_1fin { }
    public static class R_1pkg_1non extends chains.levels.one.Levels.R_1pkg { }
    public static class R_1pkg_1non_1fin extends chains.levels.one.Levels.R_1pkg_1non { public final int m() { return 2; } public static int v(R_1pkg_1non_1fin x) { return x.m(); } }
    public static class R_1pkg_1non_1non extends chains.levels.one.Levels.R_1pkg_1non { }
    public static class R_1pkg_1non_1pkg extends chains.levels.one.Levels.R_1pkg_1non { int m() { return 2; } public static int v(R_1pkg_1non_1pkg x) { return x.m(); } }
    public static class R_1pkg_1non_1pub extends chains.levels.one.Levels.R_1pkg_1non { public int m() { return 2; } public static int v(R_1pkg_1non_1pub x) { return x.m(); } }
    public static class R_1pkg_1pkg extends chains.levels.one.Levels.R_1pkg { int m() { return 1; } public static int v(R_1pkg_1pkg x) { return x.m(); } }
    public static class R_1pkg_1pkg_1fin extends chains.levels.one.Levels.R_1pkg_1pkg { public final int m() { return 2; } public static int v(R_1pkg_1pkg_1fin x) { return x.m(); } }
    public static class R_1pkg_1pkg_1non extends chains.levels.one.Levels.R_1pkg_1pkg { }
    public static class R_1pkg_1pkg_1pkg extends chains.levels.one.Levels.R_1pkg_1pkg { int m() { return 2; } public static int v(R_1pkg_1pkg_1pkg x) { return x.m(); } }
    public static class R_1pkg_1pkg_1pub extends chains.levels.one.Levels.R_1pkg_1pkg { public int m() { return 2; } public static int v(R_1pkg_1pkg_1pub x) { return x.m(); } }
    public static class R_1pkg_1pub extends chains.levels.one.Levels.R_1pkg { public int m() { return 1; } public static int v(R_1pkg_1pub x) { return x.m(); } }
    public static class R_1pkg_1pub_1fin extends chains.levels.one.Levels.R_1pkg_1pub { public final int m() { return 2; } public static int v(R_1pkg_1pub_1fin x) { return x.m(); } }
    public static class R_1pkg_1pub_1non extends chains.levels.one.Levels.R_1pkg_1pub { }
    public static class R_1pkg_1pub_1pub extends chains.levels.one.Levels.R_1pkg_1pub { public int m() { return 2; } public static int v(R_1pkg_1pub_1pub x) { return x.m(); } }
    public static class R_1pkg_2fin_1non extends chains.levels.two.Levels.R_1pkg_2fin { }
    public static class R_1pkg_2non_1fin extends chains.levels.two.Levels.R_1pkg_2non { public final int m() { return 2; } public static int v(R_1pkg_2non_1fin x) { return x.m(); } }
    public static class R_1pkg_2non_1non extends chains.levels.two.Levels.R_1pkg_2non { }
    public static class R_1pkg_2non_1pkg extends chains.levels.two.Levels.R_1pkg_2non { int m() { return 2; } public static int v(R_1pkg_2non_1pkg x) { return x.m(); } }
    public static class R_1pkg_2non_1pub extends chains.levels.two.Levels.R_1pkg_2non { public int m() { return 2; } public static int v(R_1pkg_2non_1pub x) { return x.m(); } }
    public static class R_1pkg_2pkg_1fin extends chains.levels.two.Levels.R_1pkg_2pkg { public final int m() { return 2; } public static int v(R_1pkg_2pkg_1fin x) { return x.m(); } }
    public static class R_1pkg_2pkg_1non extends chains.levels.two.Levels.R_1pkg_2pkg { }
    public static class R_1pkg_2pkg_1pkg extends chains.levels.two.Levels.R_1pkg_2pkg { int m() { return 2; } public static int v(R_1pkg_2pkg_1pkg x) { return x.m(); } }
    public static class R_1pkg_2pkg_1pub extends chains.levels.two.Levels.R_1pkg_2pkg { public int m() { return 2; } public static int v(R_1pkg_2pkg_1pub x) { return x.m(); } }
    public static class R_1pkg_2pri_1fin extends chains.levels.two.Levels.R_1pkg_2pri { public final int m() { return 2; } public static int v(R_1pkg_2pri_1fin x) { return x.m(); } }
    public static class R_1pkg_2pri_1non extends chains.levels.two.Levels.R_1pkg_2pri { }
    public static class R_1pkg_2pri_1pkg extends chains.levels.two.Levels.R_1pkg_2pri { int m() { return 2; } public static int v(R_1pkg_2pri_1pkg x) { return x.m(); } }
    public static class R_1pkg_2pri_1pub extends chains.levels.two.Levels.R_1pkg_2pri { public int m() { return 2; } public static int v(R_1pkg_2pri_1pub x) { return x.m(); } }
    public static class R_1pkg_2pub_1fin extends chains.levels.two.Levels.R_1pkg_2pub { public final int m() { return 2; } public static int v(R_1pkg_2pub_1fin x) { return x.m(); } }
    public static class R_1pkg_2pub_1non extends chains.levels.two.Levels.R_1pkg_2pub { }
    public static class R_1pkg_2pub_1pub extends chains.levels.two.Levels.R_1pkg_2pub { public int m() { return 2; } public static int v(R_1pkg_2pub_1pub x) { return x.m(); } }
    public static class R_1pkg_2sta_1fin extends chains.levels.two.Levels.R_1pkg_2sta { public final int m() { return 2; } public static int v(R_1pkg_2sta_1fin x) { return x.m(); } }
    public static class R_1pkg_2sta_1non extends chains.levels.two.Levels.R_1pkg_2sta { }
    public static class R_1pkg_2sta_1pkg extends chains.levels.two.Levels.R_1pkg_2sta { int m() { return 2; } public static int v(R_1pkg_2sta_1pkg x) { return x.m(); } }
    public static class R_1pkg_2sta_1pub extends chains.levels.two.Levels.R_1pkg_2sta { public int m() { return 2; } public static int v(R_1pkg_2sta_1pub x) { return x.m(); } }
    public static class R_1pri { private int m() { return 0; } public static int v(R_1pri x) { return x.m(); } }
    public static class R_1pri_1fin extends chains.levels.one.Levels.R_1pri { public final int m() { return 1; } public static int v(R_1pri_1fin x) { return x.m(); } }
    public static class R_1pri_1fin_1non extends chains.levels.one.Levels.R_1pri_1fin { }
    public static class R_1pri_1non extends chains.levels.one.Levels.R_1pri { }
    public static class R_1pri_1non_1fin extends chains.levels.one.Levels.R_1pri_1non { public final int m() { return 2; } public static int v(R_1pri_1non_1fin x) { return x.m(); } }
    public static class R_1pri_1non_1non extends chains.levels.one.Levels.R_1pri_1non { }
    public static class R_1pri_1non_1pkg extends chains.levels.one.Levels.R_1pri_1non { int m() { return 2; } public static int v(R_1pri_1non_1pkg x) { return x.m(); } }
    public static class R_1pri_1non_1pri extends chains.levels.one.Levels.R_1pri_1non { private int m() { return 2; } public static int v(R_1pri_1non_1pri x) { return x.m(); } }
    public static class R_1pri_1non_1pub extends chains.levels.one.Levels.R_1pri_1non { public int m() { return 2; } public static int v(R_1pri_1non_1pub x) { return x.m(); } }
    public static class R_1pri_1non_1sta extends chains.levels.one.Levels.R_1pri_1non { static int m() { return 2; } }
    public static class R_1pri_1pkg extends chains.levels.one.Levels.R_1pri { int m() { return 1; } public static int v(R_1pri_1pkg x) { return x.m(); } }
    public static class R_1pri_1pkg_1fin extends chains.levels.one.Levels.R_1pri_1pkg { public final int m() { return 2; } public static int v(R_1pri_1pkg_1fin x) { return x.m(); } }
    public static class R_1pri_1pkg_1non extends chains.levels.one.Levels.R_1pri_1pkg { }
    public static class R_1pri_1pkg_1pkg extends chains.levels.one.Levels.R_1pri_1pkg { int m() { return 2; } public static int v(R_1pri_1pkg_1pkg x) { return x.m(); } }
    public static class R_1pri_1pkg_1pub extends chains.levels.one.Levels.R_1pri_1pkg { public int m() { return 2; } public static int v(R_1pri_1pkg_1pub x) { return x.m(); } }
    public static class R_1pri_1pri extends chains.levels.one.Levels.R_1pri { private int m() { return 1; } public static int v(R_1pri_1pri x) { return x.m(); } }
    public static class R_1pri_1pri_1fin extends chains.levels.one.Levels.R_1pri_1pri { public final int m() { return 2; } public static int v(R_1pri_1pri_1fin x) { return x.m(); } }
    public static class R_1pri_1pri_1non extends chains.levels.one.Levels.R_1pri_1pri { }
    public static class R_1pri_1pri_1pkg extends chains.levels.one.Levels.R_1pri_1pri { int m() { return 2; } public static int v(R_1pri_1pri_1pkg x) { return x.m(); } }
    public static class R_1pri_1pri_1pri extends chains.levels.one.Levels.R_1pri_1pri { private int m() { return 2; } public static int v(R_1pri_1pri_1pri x) { return x.m(); } }
    public static class R_1pri_1pri_1pub extends chains.levels.one.Levels.R_1pri_1pri { public int m() { return 2; } public static int v(R_1pri_1pri_1pub x) { return x.m(); } }
    public static class R_1pri_1pri_1sta extends chains.levels.one.Levels.R_1pri_1pri { static int m() { return 2; } }
    public static class R_1pri_1pub extends chains.levels.one.Levels.R_1pri { public int m() { return 1; } public static int v(R_1pri_1pub x) { return x.m(); } }
    public static class R_1pri_1pub_1fin extends chains.levels.one.Levels.R_1pri_1pub { public final int m() { return 2; } public static int v(R_1pri_1pub_1fin x) { return x.m(); } }
    public static class R_1pri_1pub_1non extends chains.levels.one.Levels.R_1pri_1pub { }
    public static class R_1pri_1pub_1pub extends chains.levels.one.Levels.R_1pri_1pub { public int m() { return 2; } public static int v(R_1pri_1pub_1pub x) { return x.m(); } }
    public static class R_1pri_1sta extends chains.levels.one.Levels.R_1pri { static int m() { return 1; } }
    public static class R_1pri_1sta_1non extends chains.levels.one.Levels.R_1pri_1sta { }
    public static class R_1pri_1sta_1sta extends chains.levels.one.Levels.R_1pri_1sta { static int m() { return 2; } }
    public static class R_1pri_2fin_1non extends chains.levels.two.Levels.R_1pri_2fin { }
    public static class R_1pri_2non_1fin extends chains.levels.two.Levels.R_1pri_2non { public final int m() { return 2; } public static int v(R_1pri_2non_1fin x) { return x.m(); } }
    public static class R_1pri_2non_1non extends chains.levels.two.Levels.R_1pri_2non { }
    public static class R_1pri_2non_1pkg extends chains.levels.two.Levels.R_1pri_2non { int m() { return 2; } public static int v(R_1pri_2non_1pkg x) { return x.m(); } }
    public static class R_1pri_2non_1pri extends chains.levels.two.Levels.R_1pri_2non { private int m() { return 2; } public static int v(R_1pri_2non_1pri x) { return x.m(); } }
    public static class R_1pri_2non_1pub extends chains.levels.two.Levels.R_1pri_2non { public int m() { return 2; } public static int v(R_1pri_2non_1pub x) { return x.m(); } }
    public static class R_1pri_2non_1sta extends chains.levels.two.Levels.R_1pri_2non { static int m() { return 2; } }
    public static class R_1pri_2pkg_1fin extends chains.levels.two.Levels.R_1pri_2pkg { public final int m() { return 2; } public static int v(R_1pri_2pkg_1fin x) { return x.m(); } }
    public static class R_1pri_2pkg_1non extends chains.levels.two.Levels.R_1pri_2pkg { }
    public static class R_1pri_2pkg_1pkg extends chains.levels.two.Levels.R_1pri_2pkg { int m() { return 2; } public static int v(R_1pri_2pkg_1pkg x) { return x.m(); } }
    public static class R_1pri_2pkg_1pri extends chains.levels.two.Levels.R_1pri_2pkg { private int m() { return 2; } public static int v(R_1pri_2pkg_1pri x) { return x.m(); } }
    public static class R_1pri_2pkg_1pub extends chains.levels.two.Levels.R_1pri_2pkg { public int m() { return 2; } public static int v(R_1pri_2pkg_1pub x) { return x.m(); } }
    public static class R_1pri_2pkg_1sta extends chains.levels.two.Levels.R_1pri_2pkg { static int m() { return 2; } }
    public static class R_1pri_2pri_1fin extends chains.levels.two.Levels.R_1pri_2pri { public final int m() { return 2; } public static int v(R_1pri_2pri_1fin x) { return x.m(); } }
    public static class R_1pri_2pri_1non extends chains.levels.two.Levels.R_1pri_2pri { }
    public static class R_1pri_2pri_1pkg extends chains.levels.two.Levels.R_1pri_2pri { int m() { return 2; } public static int v(R_1pri_2pri_1pkg x) { return x.m(); } }
    public static class R_1pri_2pri_1pri extends chains.levels.two.Levels.R_1pri_2pri { private int m() { return 2; } public static int v(R_1pri_2pri_1pri x) { return x.m(); } }
    public static class R_1pri_2pri_1pub extends chains.levels.two.Levels.R_1pri_2pri { public int m() { return 2; } public static int v(R_1pri_2pri_1pub x) { return x.m(); } }
    public static class R_1pri_2pri_1sta extends chains.levels.two.Levels.R_1pri_2pri { static int m() { return 2; } }
    public static class R_1pri_2pub_1fin extends chains.levels.two.Levels.R_1pri_2pub { public final int m() { return 2; } public static int v(R_1pri_2pub_1fin x) { return x.m(); } }
    public static class R_1pri_2pub_1non extends chains.levels.two.Levels.R_1pri_2pub { }
    public static class R_1pri_2pub_1pub extends chains.levels.two.Levels.R_1pri_2pub { public int m() { return 2; } public static int v(R_1pri_2pub_1pub x) { return x.m(); } }
    public static class R_1pri_2sta_1fin extends chains.levels.two.Levels.R_1pri_2sta { public final int m() { return 2; } public static int v(R_1pri_2sta_1fin x) { return x.m(); } }
    public static class R_1pri_2sta_1non extends chains.levels.two.Levels.R_1pri_2sta { }
    public static class R_1pri_2sta_1pkg extends chains.levels.two.Levels.R_1pri_2sta { int m() { return 2; } public static int v(R_1pri_2sta_1pkg x) { return x.m(); } }
    public static class R_1pri_2sta_1pri extends chains.levels.two.Levels.R_1pri_2sta { private int m() { return 2; } public static int v(R_1pri_2sta_1pri x) { return x.m(); } }
    public static class R_1pri_2sta_1pub extends chains.levels.two.Levels.R_1pri_2sta { public int m() { return 2; } public static int v(R_1pri_2sta_1pub x) { return x.m(); } }
    public static class R_1pri_2sta_1sta extends chains.levels.two.Levels.R_1pri_2sta { static int m() { return 2; } }
    public static class R_1pub { public int m() { return 0; } public static int v(R_1pub x) { return x.m(); } }
    public static class R_1pub_1fin extends chains.levels.one.Levels.R_1pub { public final int m() { return 1; } public static int v(R_1pub_1fin x) { return x.m(); } }
    public static class R_1pub_1fin_1non extends chains.levels.one.Levels.R_1pub_1fin { }
    public static class R_1pub_1non extends chains.levels.one.Levels.R_1pub { }
    public static class R_1pub_1non_1fin extends chains.levels.one.Levels.R_1pub_1non { public final int m() { return 2; } public static int v(R_1pub_1non_1fin x) { return x.m(); } }
    public static class R_1pub_1non_1non extends chains.levels.one.Levels.R_1pub_1non { }
    public static class R_1pub_1non_1pub extends chains.levels.one.Levels.R_1pub_1non { public int m() { return 2; } public static int v(R_1pub_1non_1pub x) { return x.m(); } }
    public static class R_1pub_1pub extends chains.levels.one.Levels.R_1pub { public int m() { return 1; } public static int v(R_1pub_1pub x) { return x.m(); } }
    public static class R_1pub_1pub_1fin extends chains.levels.one.Levels.R_1pub_1pub { public final int m() { return 2; } public static int v(R_1pub_1pub_1fin x) { return x.m(); } }
    public static class R_1pub_1pub_1non extends chains.levels.one.Levels.R_1pub_1pub { }
    public static class R_1pub_1pub_1pub extends chains.levels.one.Levels.R_1pub_1pub { public int m() { return 2; } public static int v(R_1pub_1pub_1pub x) { return x.m(); } }
    public static class R_1pub_2fin_1non extends chains.levels.two.Levels.R_1pub_2fin { }
    public static class R_1pub_2non_1fin extends chains.levels.two.Levels.R_1pub_2non { public final int m() { return 2; } public static int v(R_1pub_2non_1fin x) { return x.m(); } }
    public static class R_1pub_2non_1non extends chains.levels.two.Levels.R_1pub_2non { }
    public static class R_1pub_2non_1pub extends chains.levels.two.Levels.R_1pub_2non { public int m() { return 2; } public static int v(R_1pub_2non_1pub x) { return x.m(); } }
    public static class R_1pub_2pub_1fin extends chains.levels.two.Levels.R_1pub_2pub { public final int m() { return 2; } public static int v(R_1pub_2pub_1fin x) { return x.m(); } }
    public static class R_1pub_2pub_1non extends chains.levels.two.Levels.R_1pub_2pub { }
    public static class R_1pub_2pub_1pub extends chains.levels.two.Levels.R_1pub_2pub { public int m() { return 2; } public static int v(R_1pub_2pub_1pub x) { return x.m(); } }
    public static class R_1sta { static int m() { return 0; } }
    public static class R_1sta_1non extends chains.levels.one.Levels.R_1sta { }
    public static class R_1sta_1non_1non extends chains.levels.one.Levels.R_1sta_1non { }
    public static class R_1sta_1non_1sta extends chains.levels.one.Levels.R_1sta_1non { static int m() { return 2; } }
    public static class R_1sta_1sta extends chains.levels.one.Levels.R_1sta { static int m() { return 1; } }
    public static class R_1sta_1sta_1non extends chains.levels.one.Levels.R_1sta_1sta { }
    public static class R_1sta_1sta_1sta extends chains.levels.one.Levels.R_1sta_1sta { static int m() { return 2; } }
    public static class R_1sta_2fin_1non extends chains.levels.two.Levels.R_1sta_2fin { }
    public static class R_1sta_2non_1non extends chains.levels.two.Levels.R_1sta_2non { }
    public static class R_1sta_2non_1sta extends chains.levels.two.Levels.R_1sta_2non { static int m() { return 2; } }
    public static class R_1sta_2pkg_1non extends chains.levels.two.Levels.R_1sta_2pkg { }
    public static class R_1sta_2pkg_1sta extends chains.levels.two.Levels.R_1sta_2pkg { static int m() { return 2; } }
    public static class R_1sta_2pri_1non extends chains.levels.two.Levels.R_1sta_2pri { }
    public static class R_1sta_2pri_1sta extends chains.levels.two.Levels.R_1sta_2pri { static int m() { return 2; } }
    public static class R_1sta_2pub_1non extends chains.levels.two.Levels.R_1sta_2pub { }
    public static class R_1sta_2sta_1non extends chains.levels.two.Levels.R_1sta_2sta { }
    public static class R_1sta_2sta_1sta extends chains.levels.two.Levels.R_1sta_2sta { static int m() { return 2; } }
}
