// Object fields: an n-body simulation whose bodies are objects, so every
// position, velocity and mass is read and written through getfield and
// putfield (Floats keeps the same kind of system in arrays). Only +, -, *, /
// and sqrt are used, which are exactly rounded everywhere, so the checksum is
// the same on every correct machine.
public class NBody {
    static final class Body {
        double x, y, z, vx, vy, vz, mass;

        Body(double x, double y, double z, double vx, double vy, double vz, double mass) {
            this.x = x;
            this.y = y;
            this.z = z;
            this.vx = vx;
            this.vy = vy;
            this.vz = vz;
            this.mass = mass;
        }
    }

    final Body[] bodies;
    int steps;

    NBody(Body[] bodies) {
        this.bodies = bodies;
    }

    // Moves every pair's velocities by their pull on each other over dt,
    // then every body by its velocity.
    void advance(double dt) {
        Body[] all = bodies;
        for (int i = 0; i < all.length; i++) {
            Body a = all[i];
            for (int j = i + 1; j < all.length; j++) {
                Body b = all[j];
                double dx = a.x - b.x;
                double dy = a.y - b.y;
                double dz = a.z - b.z;
                double distance2 = dx * dx + dy * dy + dz * dz;
                double magnitude = dt / (distance2 * Math.sqrt(distance2));
                a.vx -= dx * b.mass * magnitude;
                a.vy -= dy * b.mass * magnitude;
                a.vz -= dz * b.mass * magnitude;
                b.vx += dx * a.mass * magnitude;
                b.vy += dy * a.mass * magnitude;
                b.vz += dz * a.mass * magnitude;
            }
        }
        for (int i = 0; i < all.length; i++) {
            Body body = all[i];
            body.x += dt * body.vx;
            body.y += dt * body.vy;
            body.z += dt * body.vz;
        }
        steps++;
    }

    double energy() {
        double energy = 0;
        for (int i = 0; i < bodies.length; i++) {
            Body a = bodies[i];
            energy += 0.5 * a.mass * (a.vx * a.vx + a.vy * a.vy + a.vz * a.vz);
            for (int j = i + 1; j < bodies.length; j++) {
                Body b = bodies[j];
                double dx = a.x - b.x;
                double dy = a.y - b.y;
                double dz = a.z - b.z;
                energy -= a.mass * b.mass / Math.sqrt(dx * dx + dy * dy + dz * dz);
            }
        }
        return energy;
    }

    public static void main(String[] args) {
        int scale = args.length > 0 ? Integer.parseInt(args[0]) : 1;
        NBody system = new NBody(new Body[] {
            new Body(0, 0, 0, 0, 0, 0, 39.47),
            new Body(4.84, -1.16, -0.10, 0.606, 2.811, -0.025, 0.037),
            new Body(8.34, 4.12, -0.40, -1.010, 1.825, 0.008, 0.011),
            new Body(12.89, -15.11, -0.22, 1.082, 0.868, -0.010, 0.0017),
            new Body(15.37, -25.91, 0.17, 0.979, 0.594, -0.034, 0.002),
        });
        double before = system.energy();
        for (int step = 0; step < 500000 * scale; step++) {
            system.advance(0.01);
        }
        double after = system.energy();
        System.out.println("nbody " + system.steps + " " + Long.toHexString(Double.doubleToLongBits(before)) + " "
                + Long.toHexString(Double.doubleToLongBits(after)));
    }
}
