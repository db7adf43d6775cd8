package java.lang;

/**
 * A security manager: getClassContext gives the classes of the running
 * thread's frames, innermost first, to callers in the class library.
 */
public class SecurityManager {
    public SecurityManager() {
    }
}
