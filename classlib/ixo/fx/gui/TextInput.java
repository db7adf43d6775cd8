package ixo.fx.gui;

/**
 * What a text-input box over a window is opened with. The machine reads
 * the fields by name. The box ends with a TEXT event of value TEXT_ENDED
 * whose payload is the text and whose modifiers are the end code.
 */
public class TextInput {
    public static final int PASSWORD = 0x2;
    public static final int UPPER_CASE = 0x4;
    public static final int MULTI_LINE = 0x40;
    public static final int SELECT_ALL = 0x100;
    public static final int LOWER_CASE = 0x200;

    /** The value of the event that ends a box, and its end codes. */
    public static final int TEXT_ENDED = 150;
    public static final int ENDED_BY_ESCAPE = 0;
    public static final int ENDED_BY_ENTER = 9;
    public static final int ENDED_BY_UP = 3;
    public static final int ENDED_BY_DOWN = 5;
    public static final int ENDED_BY_FUNCTION_KEY = 17;

    public int flags;
    public String initialText;
    public String prompt;
    public int passwordCharacter;
    public ixo.fx.Rect controlRect;
    public ixo.fx.Font controlFont;

    public TextInput(int flags, String initialText, ixo.fx.Rect controlRect) {
        this.flags = flags;
        this.initialText = initialText;
        this.controlRect = controlRect;
    }
}
