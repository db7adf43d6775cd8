// String work: building text with StringBuilder, converting numbers to text
// and back, searching, comparing and hashing.
public class Strings {
    public static void main(String[] args) {
        int scale = args.length > 0 ? Integer.parseInt(args[0]) : 1;
        long checksum = 0;
        for (int round = 0; round < 150 * scale; round++) {
            StringBuilder b = new StringBuilder();
            for (int i = 0; i < 2000; i++) {
                b.append(i).append(',').append("item");
            }
            String text = b.toString();
            checksum += text.length() + text.hashCode();
            int at = 0;
            int found = 0;
            while ((at = text.indexOf("item", at)) >= 0) {
                found++;
                at += 4;
            }
            checksum += found;
            for (int i = 0; i < 500; i++) {
                String number = String.valueOf(i * 7919 + round);
                checksum += Integer.parseInt(number) + number.length();
                if (number.equals(text.substring(0, number.length()))) {
                    checksum++;
                }
                checksum += number.compareTo("5000");
            }
        }
        System.out.println("strings " + checksum);
    }
}
