// Double arithmetic: an n-body simulation of a small planetary system. Only
// +, -, *, / and sqrt are used, which are exactly rounded everywhere, so the
// checksum is the same on every correct machine.
public class Floats {
    static final int N = 5;

    public static void main(String[] args) {
        int scale = args.length > 0 ? Integer.parseInt(args[0]) : 1;
        double[] x = {0, 4.84, 8.34, 12.89, 15.37};
        double[] y = {0, -1.16, 4.12, -15.11, -25.91};
        double[] z = {0, -0.10, -0.40, -0.22, 0.17};
        double[] vx = {0, 0.606, -1.010, 1.082, 0.979};
        double[] vy = {0, 2.811, 1.825, 0.868, 0.594};
        double[] vz = {0, -0.025, 0.008, -0.010, -0.034};
        double[] mass = {39.47, 0.037, 0.011, 0.0017, 0.002};
        double dt = 0.01;
        for (int step = 0; step < 1000000 * scale; step++) {
            for (int i = 0; i < N; i++) {
                for (int j = i + 1; j < N; j++) {
                    double dx = x[i] - x[j];
                    double dy = y[i] - y[j];
                    double dz = z[i] - z[j];
                    double distance2 = dx * dx + dy * dy + dz * dz;
                    double magnitude = dt / (distance2 * Math.sqrt(distance2));
                    vx[i] -= dx * mass[j] * magnitude;
                    vy[i] -= dy * mass[j] * magnitude;
                    vz[i] -= dz * mass[j] * magnitude;
                    vx[j] += dx * mass[i] * magnitude;
                    vy[j] += dy * mass[i] * magnitude;
                    vz[j] += dz * mass[i] * magnitude;
                }
            }
            for (int i = 0; i < N; i++) {
                x[i] += dt * vx[i];
                y[i] += dt * vy[i];
                z[i] += dt * vz[i];
            }
        }
        double energy = 0;
        for (int i = 0; i < N; i++) {
            energy += 0.5 * mass[i] * (vx[i] * vx[i] + vy[i] * vy[i] + vz[i] * vz[i]);
            for (int j = i + 1; j < N; j++) {
                double dx = x[i] - x[j];
                double dy = y[i] - y[j];
                double dz = z[i] - z[j];
                energy -= mass[i] * mass[j] / Math.sqrt(dx * dx + dy * dy + dz * dz);
            }
        }
        System.out.println("floats " + Long.toHexString(Double.doubleToLongBits(energy)));
    }
}
