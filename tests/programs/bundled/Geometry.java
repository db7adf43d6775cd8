// The geometry natives: point-list transforms in both layouts, polyline
// simplification, Bezier tables, curve flattening into float and int
// outputs, the even-odd point test and polygon intersection, and the
// checks that refuse bad arrays, ranges and step counts.
import ixo.fx.Shapest;
import ixo.fx.geom.Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr;

public class Geometry {
    interface Call {
        void run();
    }

    static String list(int[] values, int from, int to) {
        StringBuilder text = new StringBuilder("[");
        for (int i = from; i < to; i++) {
            text.append(i > from ? " " : "").append(values[i]);
        }
        return text.append("]").toString();
    }

    static String millionths(double[] values, int count) {
        StringBuilder text = new StringBuilder("[");
        for (int i = 0; i < count; i++) {
            text.append(i > 0 ? " " : "").append(Math.round(values[i] * 1000000));
        }
        return text.append("]").toString();
    }

    static void refused(String what, Call call) {
        try {
            call.run();
            System.out.println(what + ": accepted");
        } catch (RuntimeException e) {
            System.out.println(what + ": " + e.getClass().getName() + " " + e.getMessage());
        }
    }

    static void transforms() {
        // Interleaved with y start = x start: x' = 2x + 10, y' = x + y + 20.
        int[] pairs = {1, 2, 3, 4, 99};
        Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.transformPoints_aaYa(
                pairs, pairs, 0, 0, 2, 2, 1, 0, 1, 10, 20);
        System.out.println("interleaved " + list(pairs, 0, 5));
        int[] shifted = {7, 1, 2, 3, 4};
        Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.transformPoints_aaYa(
                shifted, null, 1, 0, 2, 1, 0, 0, 1, 5, 5);
        System.out.println("null y " + list(shifted, 0, 5));
        // Separate ranges of one array: x at 0..1, y at 3..4.
        int[] split = {1, 2, 0, 10, 20};
        Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.transformPoints_aaYa(
                split, split, 0, 3, 2, 0, 1, 1, 0, 0, 0);
        System.out.println("separate " + list(split, 0, 5));
        int[] wraps = {0x40000000, 0};
        Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.transformPoints_aaYa(
                wraps, null, 0, 0, 1, 4, 0, 0, 1, 0, 0);
        System.out.println("wrapping " + list(wraps, 0, 2));
    }

    static void simplify(String what, int[] xs, int[] ys) {
        int count = Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.simplifyPolyline_UUV(
                xs, ys, 0, 0, xs.length);
        System.out.println(what + " " + count + " " + list(xs, 0, count) + " " + list(ys, 0, count));
    }

    static void simplifications() {
        simplify("diagonal", new int[] {0, 1, 2, 3, 3}, new int[] {0, 1, 2, 3, 4});
        simplify("corner", new int[] {0, 1, 2, 2, 2}, new int[] {0, 0, 0, 1, 2});
        simplify("two", new int[] {5, 6}, new int[] {5, 9});
        simplify("zigzag", new int[] {0, 1, 2, 3}, new int[] {0, 1, 0, 1});
        int[] pairs = {0, 0, 1, 0, 2, 0, 3, 0};
        int count = Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.simplifyPolyline_UUV(
                pairs, null, 0, 0, 4);
        System.out.println("pairs " + count + " " + list(pairs, 0, 2 * count));
    }

    static void bezier() {
        double[] quadratic = new double[12];
        double[] cubic = new double[16];
        Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.bezierBasis_jjjkkkkkk(quadratic, cubic, 4);
        System.out.println("quadratic " + millionths(quadratic, 12));
        System.out.println("cubic " + millionths(cubic, 16));
        double[] untouched = {7};
        Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.bezierBasis_jjjkkkkkk(untouched, untouched, 0);
        System.out.println("no steps " + millionths(untouched, 1));
    }

    static void flattening() {
        double[] quadratic = new double[12];
        double[] cubic = new double[32];
        Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.bezierBasis_jjjkkkkkk(quadratic, new double[16], 4);
        Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.bezierBasis_jjjkkkkkk(new double[24], cubic, 8);
        float[] line = {0, 0, 4, 8, 8, 16};
        float[] fx = new float[4], fy = new float[4];
        int kept = Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.flattenCurve_ggggghhh(
                quadratic, line, fx, fy, 0, 0, 4);
        System.out.println("float " + kept + " " + (int) fx[1] + "," + (int) fy[1] + " " + (int) fx[3] + "," + (int) fy[3]);
        // A cubic from a table of twice the steps: every second entry.
        float[] straight = {0, 5, 3, 5, 6, 5, 9, 5};
        int[] ix = new int[5], iy = new int[5];
        kept = Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.flattenCurve_ggggghhh(
                cubic, straight, ix, iy, 0, 0x40000000 | 0x80000000, 4);
        System.out.println("int horizontal " + kept + " " + list(ix, 0, kept) + " " + list(iy, 0, kept));
        // The first point repeats the point before the output start.
        int[] px = {0, 0, 0, 0, 0}, py = {0, 0, 0, 0, 0};
        kept = Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.flattenCurve_ggggghhh(
                quadratic, new float[] {0, 0, 2, 2, 4, 4}, px, py, 1, 0x80000000, 4);
        System.out.println("int after start " + kept + " " + list(px, 0, 5) + " " + list(py, 0, 5));
        kept = Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.flattenCurve_ggggghhh(
                quadratic, line, null, null, 0, 0, 4);
        System.out.println("no output " + kept);
    }

    static void polygons() {
        int[] rx = {0, 10, 10, 0}, ry = {0, 0, 10, 10};
        int[][] points = {{5, 5}, {0, 5}, {10, 5}, {11, 5}, {5, 10}, {5, 0}};
        for (int[] p : points) {
            System.out.println("inside (" + p[0] + "," + p[1] + ") " + Shapest.polygon_IJ(rx, ry, 4, p[0], p[1]));
        }
        // Coordinates whose differences and products overflow 32 bits.
        int big = 2000000000;
        int[] bx = {-big, big, 0}, by = {-big, -big, big};
        System.out.println("inside big " + Shapest.polygon_IJ(bx, by, 3, 0, 0) + " " + Shapest.polygon_IJ(bx, by, 3, 0, big));
        // Differences of 4e9 whose product passes 64 bits: a point above
        // the diagonal of a triangle spanning the whole int range.
        int near = 1900000000;
        int[] hx = {-big, big, -big}, hy = {-big, big, big};
        System.out.println("inside huge " + Shapest.polygon_IJ(hx, hy, 3, -near, near) + " "
                + Shapest.polygon_IJ(hx, hy, 3, near, -near));
        int[] tx = {10, 20, 20}, ty = {10, 10, 20};
        System.out.println("touching vertex " + Shapest.intersect_ijjjjj(rx, ry, 4, tx, ty, 3));
        System.out.println("apart, bottom edges on one line " + Shapest.intersect_ijjjjj(rx, ry, 4, new int[] {20, 30, 30}, new int[] {0, 0, 5}, 3));
        System.out.println("crossing " + Shapest.intersect_ijjjjj(
                new int[] {-5, 15, 15, -5}, new int[] {4, 4, 6, 6}, 4, new int[] {4, 6, 6, 4}, new int[] {-5, -5, 15, 15}, 4));
        System.out.println("contained " + Shapest.intersect_ijjjjj(
                rx, ry, 4, new int[] {4, 6, 5}, new int[] {4, 4, 6}, 3));
        System.out.println("vertical edges " + Shapest.intersect_ijjjjj(
                new int[] {0, 0}, new int[] {0, 10}, 2, new int[] {0, 0}, new int[] {5, 20}, 2));
        System.out.println("collinear apart " + Shapest.intersect_ijjjjj(
                new int[] {0, 4}, new int[] {0, 4}, 2, new int[] {5, 9}, new int[] {5, 9}, 2));
    }

    static void checks() {
        final int[] four = new int[4];
        refused("transform null x", new Call() { public void run() {
            Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.transformPoints_aaYa(null, four, 0, 0, 1, 1, 0, 0, 1, 0, 0); } });
        refused("transform pairs past end", new Call() { public void run() {
            Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.transformPoints_aaYa(four, null, 1, 0, 2, 1, 0, 0, 1, 0, 0); } });
        refused("simplify negative start", new Call() { public void run() {
            Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.simplifyPolyline_UUV(four, new int[4], -1, 0, 2); } });
        refused("simplify y past end", new Call() { public void run() {
            Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.simplifyPolyline_UUV(four, new int[2], 0, 0, 3); } });
        refused("simplify negative count", new Call() { public void run() {
            Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.simplifyPolyline_UUV(four, four, 0, 2, -1); } });
        refused("bezier short table", new Call() { public void run() {
            Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.bezierBasis_jjjkkkkkk(new double[11], new double[16], 4); } });
        final double[] table = new double[12];
        final float[] control = new float[6];
        refused("flatten zero steps", new Call() { public void run() {
            System.out.print(Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.flattenCurve_ggggghhh(
                    table, control, new float[4], new float[4], 0, 0, 0) + " "); } });
        refused("flatten short output", new Call() { public void run() {
            Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.flattenCurve_ggggghhh(
                    table, control, new float[4], new float[4], 1, 0, 4); } });
        refused("flatten wrong output type", new Call() { public void run() {
            Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.flattenCurve_ggggghhh(
                    table, control, new float[4], new float[4], 0, 0x80000000, 4); } });
        refused("flatten missing y output", new Call() { public void run() {
            Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.flattenCurve_ggggghhh(
                    table, control, new float[4], null, 0, 0, 4); } });
        refused("flatten table shorter than the steps", new Call() { public void run() {
            Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.flattenCurve_ggggghhh(
                    new double[2], control, new float[4], new float[4], 0, 0, 4); } });
        refused("flatten short control points", new Call() { public void run() {
            Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr.flattenCurve_ggggghhh(
                    new double[16], control, new float[4], new float[4], 0, 0x40000000, 4); } });
        refused("polygon count past arrays", new Call() { public void run() {
            Shapest.polygon_IJ(four, new int[2], 3, 0, 0); } });
        refused("intersect second polygon short", new Call() { public void run() {
            Shapest.intersect_ijjjjj(four, four, 4, four, new int[1], 2); } });
    }

    public static void main(String[] args) {
        transforms();
        simplifications();
        bezier();
        flattening();
        polygons();
        checks();
    }
}
