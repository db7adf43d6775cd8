package ixo.fx.geom;

/**
 * Point lists and curves: affine transforms of int point lists, polylines
 * without the inner points of straight runs, Bezier weight tables and the
 * flattening of one quadratic or cubic curve. A point list is (x array,
 * y array or null, x start, y start, count); a null y array, or the x array
 * with y start at x start or x start + 1, means interleaved x, y pairs.
 */
public final class Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr {
    private Curves_qqqqqqqqqqqqqqqqqqqqqqqqqqqqrrrrrrrrrrrrrrrrrrrrrrrrrrrrr() {
    }
}
