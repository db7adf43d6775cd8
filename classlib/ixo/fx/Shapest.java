package ixo.fx;

/**
 * Polygon tests on int vertex arrays: a point inside a polygon by the
 * even-odd rule, and whether two polygons intersect.
 */
public final class Shapest {
    private Shapest() {
    }
}
