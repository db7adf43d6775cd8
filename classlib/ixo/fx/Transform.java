package ixo.fx;

/**
 * Where Graphics.transform saves the matrix and translation it replaces,
 * so that restore can put them back. The machine reads and writes the
 * fields by position: the six doubles, then the two ints.
 */
public class Transform {
    double a;
    double b;
    double c;
    double d;
    double e;
    double f;
    int translateX;
    int translateY;
}
