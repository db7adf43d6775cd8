package java.util;

/** Splits a String into tokens at delimiter characters. */
public class StringTokenizer {
    private final String text;
    private String delimiters;
    private final boolean returnDelims;
    private int position;

    public StringTokenizer(String str, String delim, boolean returnDelims) {
        this.text = str;
        this.delimiters = delim;
        this.returnDelims = returnDelims;
        str.length();
    }

    public StringTokenizer(String str, String delim) {
        this(str, delim, false);
    }

    public StringTokenizer(String str) {
        this(str, " \t\n\r\f", false);
    }

    private boolean isDelimiter(char c) {
        return delimiters.indexOf(c) >= 0;
    }

    /** The first position from `from` that is not a delimiter (unless delimiters are tokens). */
    private int skipDelimiters(int from) {
        if (delimiters == null) {
            throw new NullPointerException();
        }
        int at = from;
        while (!returnDelims && at < text.length() && isDelimiter(text.charAt(at))) {
            at++;
        }
        return at;
    }

    /** The end of the token that starts at `from`. */
    private int scanToken(int from) {
        int at = from;
        while (at < text.length() && !isDelimiter(text.charAt(at))) {
            at++;
        }
        if (returnDelims && at == from && at < text.length()) {
            at++;
        }
        return at;
    }

    public boolean hasMoreTokens() {
        return skipDelimiters(position) < text.length();
    }

    public String nextToken() {
        int start = skipDelimiters(position);
        if (start >= text.length()) {
            throw new NoSuchElementException();
        }
        position = scanToken(start);
        return text.substring(start, position);
    }

    public String nextToken(String delim) {
        delimiters = delim;
        return nextToken();
    }

    public boolean hasMoreElements() {
        return hasMoreTokens();
    }

    public Object nextElement() {
        return nextToken();
    }

    public int countTokens() {
        int count = 0;
        int at = position;
        while (true) {
            at = skipDelimiters(at);
            if (at >= text.length()) {
                return count;
            }
            at = scanToken(at);
            count++;
        }
    }
}
