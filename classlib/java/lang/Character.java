package java.lang;

/** A char as an object. The machine reads and writes the value as the first field. */
public final class Character {
    private final char value;

    public Character(char value) {
        this.value = value;
    }

    public char charValue() {
        return value;
    }

    public static Character valueOf(char value) {
        return new Character(value);
    }
}
