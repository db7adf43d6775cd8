// Text to doubles, floats and integers as the Java platform reads it: the
// double and the float nearest to the whole decimal text, halfway cases
// and ranges' edges included, and integers whose digits are the decimal
// digits of any script (Character.digit), with the platform's messages.
public class NumberParsing {
    static final String[] DOUBLES = {
        "293302385643418e-150",
        "2.2250738585072014E-308",
        "-9.1874e-21",
        "2.2250738585072011e-308",
        "2.2250738585072012e-308",
        "1.7976931348623157e308",
        "1.7976931348623158e308",
        "1.7976931348623159e308",
        "4.9e-324",
        "2.4703282292062327e-324",
        "2.4703282292062328e-324",
        "2.4703282292062327208828439643411068618252990130716238221279284125033775363510437593264991818081799618989828234772285886546332835517796989819938739800539093906315035659515570226392290858392449105184435931802849936536152500319370457678249219365623669863658480757001585769269903706311928279558551332927834338409351978015531246597263579574622766465272827220056374006485499977096599470454020828166226237857393450736339007967761930577506740176324673600968951340535537458516661134223766678604162159680461914467291840300530057530849048765391711386591646239524912623653881879636239373280423891018672348497668235089863388587925628302755995657524455507255189313690836254779186948667994968324049705821028513185451396213837722826145437693412532098591327667236328125E-324",
        "2.47032822920623272088284396434110686182529901307162382212792841250337753635104375932649918180817996189898282347722858865463328355177969898199387398005390939063150356595155702263922908583924491051844359318028499365361525003193704576782492193656236698636584807570015857692699037063119282795585513329278343384093519780155312465972635795746227664652728272200563740064854999770965994704540208281662262378573934507363390079677619305775067401763246736009689513405355374585166611342237666786041621596804619144672918403005300575308490487653917113865916462395249126236538818796362393732804238910186723484976682350898633885879256283027559956575244555072551893136908362547791869486679949683240497058210285131854513962138377228261454376934125320985913276672363281251E-324",
        "9007199254740993",
        "9007199254740993.00000000000000000000001",
        "9007199254740995",
        "0.1",
        "0.3",
        "1e23",
        "8.41e21",
        "5e-324",
        "1e-400",
        "1e400",
        "-0",
        "-0.0e5",
        "0e999999999999999999",
        "1e99999999999999999999",
        "1e-99999999999999999999",
        "0.00000000000000000000000000000000000000001e41",
        "1e00000000000000000000000000000000000000001",
        "123456789012345678901234567890e-30",
        "+.5E+1",
        "7.",
        "1.5f",
        "  2.5d  ",
        "179769313486231580793728971405303415079934132710037826936173778980444968292764750946649017977587207096330286416692887910946555547851940402630657488671505820681908902000708383676273854845817711531764475730270069855571366959622842914819860834936475292719074168444365510704342711559699508093042880177904174497791",
        "179769313486231580793728971405303415079934132710037826936173778980444968292764750946649017977587207096330286416692887910946555547851940402630657488671505820681908902000708383676273854845817711531764475730270069855571366959622842914819860834936475292719074168444365510704342711559699508093042880177904174497792",
    };
    static final String[] BAD_DOUBLES = {
        "1e1.5", "1,000", "abc", "", "1e", "e5", ".", "-", "0x10", "Infinityx", "\u0131", "1\u0660", "\uff11",
    };
    // Floats: texts at, just above and just below the halfway points
    // between adjacent floats (1 and the next float up, the next pair, half
    // of MIN_VALUE, halfway past MAX_VALUE), short texts whose double is
    // such a point, and common ones.
    static final String[] FLOATS = {
        "1.000000059604644775390625",
        "1.000000059604644775390625000000001",
        "1.000000059604644775390624999999999",
        "1.000000178813934326171875",
        "1.000000178813934326171874999999999",
        "1.000000178813934326171875000000001",
        "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015625E-46",
        "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015626E-46",
        "7.00649232162408535461864791644958065640130970938257885878534141944895541342930300743319094181060791015624E-46",
        "340282356779733661637539395458142568448",
        "340282356779733661637539395458142568447.9999999999999",
        "3.40282356779733661637539395458142568448000001e38",
        "1.16203373670578", "5.24851939943383E+16", "61.7697696685791", "0.542279452085495", "12345678.5",
        "12345677.50", "-0.0012345677500e4",
        "-1.000000059604644775390625000000001",
        "1.00000005960464477539062500000000000000000000000000000000000000000000000000000001f",
        "0.1",
        "3.4028235e38",
        "3.4028236e38",
        "1e39",
        "1.4e-45",
        "1e-46",
        "1.17549435E-38",
        "16777217",
        "-0",
        "NaN",
        "-Infinity",
    };
    // Text, radix and the type it is parsed as; the messages of texts
    // outside ASCII are left out, as the JDK prints them by locale.
    static final Object[][] UNICODE_INTEGERS = {
        {"\u0967\u0968\u0969", 10, "int"},
        {"\u0665\u0660", 8, "long"},
        {"\u0131\u0132", 10, "int"},
        {"\uff11\uff12", 10, "int"},
        {"\uff21\uff46", 16, "int"},
        {"-\u0661", 10, "int"},
        {"+\u0661\u0660", 10, "long"},
        {"\u00b2", 10, "int"},
        {"\u0661", 2, "int"},
        {"\u0669", 8, "int"},
        {"\u1040\u17e9\ua629\u0de6", 10, "long"},
        {"\u2167", 10, "int"},
        {"\u0669", 10, "short"},
        {"\u0669\u0669\u0669", 10, "byte"},
        {"\u0662\u0661\u0664\u0667\u0664\u0668\u0663\u0666\u0664\u0668", 10, "int"},
        {"-\u0662\u0661\u0664\u0667\u0664\u0668\u0663\u0666\u0664\u0668", 10, "int"},
        {"\u096f\u0968\u0968\u0969\u0969\u096d\u0968\u0966\u0969\u096c\u096e\u096b\u096a\u096d\u096d\u096b\u096e\u0966\u096e", 10, "long"},
        {"-\u096f\u0968\u0968\u0969\u0969\u096d\u0968\u0966\u0969\u096c\u096e\u096b\u096a\u096d\u096d\u096b\u096e\u0966\u096e", 10, "long"},
    };
    static final Object[][] INTEGERS = {
        {"12x", 10, "int"},
        {"", 10, "int"},
        {"", 16, "long"},
        {"-", 10, "int"},
        {"+", 16, "int"},
        {"+-5", 10, "int"},
        {"1", 37, "int"},
        {"1", 1, "long"},
        {"2147483648", 10, "int"},
        {"-2147483649", 10, "int"},
        {"-2147483648", 10, "int"},
        {"9223372036854775808", 10, "long"},
        {"-9223372036854775808", 10, "long"},
        {"-9223372036854775809", 10, "long"},
        {"7fffffff", 16, "int"},
        {"-80000000", 16, "int"},
        {"80000000", 16, "int"},
        {"zZ", 36, "int"},
        {"12", 2, "int"},
        {"00000000000000000000000000042", 10, "long"},
        {"1 ", 10, "int"},
        {"40000", 10, "short"},
        {"80", 16, "byte"},
        {"-129", 10, "byte"},
    };

    static String parse(String text, int radix, String kind) {
        switch (kind) {
            case "int":
                return String.valueOf(Integer.parseInt(text, radix));
            case "long":
                return String.valueOf(Long.parseLong(text, radix));
            case "short":
                return String.valueOf(Short.parseShort(text, radix));
            default:
                return String.valueOf(Byte.parseByte(text, radix));
        }
    }

    static void integers(Object[][] cases, boolean messages) {
        for (Object[] c : cases) {
            String text = (String) c[0];
            String line;
            try {
                line = parse(text, (Integer) c[1], (String) c[2]);
            } catch (NumberFormatException e) {
                line = messages ? e.toString() : e.getClass().getName();
            }
            System.out.println(c[2] + " " + (messages ? "[" + text + "] " : "") + c[1] + " " + line);
        }
    }

    public static void main(String[] args) {
        for (String text : DOUBLES) {
            System.out.println("double " + Long.toHexString(Double.doubleToRawLongBits(Double.parseDouble(text))) + " "
                + Long.toHexString(Double.doubleToRawLongBits(Double.valueOf(text))) + " "
                + (text.length() > 40 ? text.substring(0, 40) + "..." : text));
        }
        for (String text : BAD_DOUBLES) {
            try {
                System.out.println("parsed " + Double.parseDouble(text));
            } catch (NumberFormatException e) {
                try {
                    System.out.println("parsed float " + Float.parseFloat(text));
                } catch (NumberFormatException f) {
                    System.out.println("not a double: " + e.getClass().getName() + " " + f.getClass().getName());
                }
            }
        }
        for (String text : FLOATS) {
            System.out.println("float " + Integer.toHexString(Float.floatToRawIntBits(Float.parseFloat(text))) + " "
                + Integer.toHexString(Float.floatToRawIntBits(Float.valueOf(text))) + " "
                + (text.length() > 40 ? text.substring(0, 40) + "..." : text));
        }
        integers(UNICODE_INTEGERS, false);
        integers(INTEGERS, true);
        try {
            Integer.parseInt(null);
        } catch (NumberFormatException e) {
            System.out.println("null " + e);
        }
        System.out.println("valueOf " + Integer.valueOf("\u0967\u0968") + " " + Long.valueOf("\uff10\uff46", 16) + " "
            + Integer.decode("-\u0661\u0662") + " " + Long.decode("0x\uff21") + " " + Short.decode("#\u0966f") + " "
            + Integer.valueOf("\u0e51"));
        // Every char and the supplementary digits as Character reads them.
        long sum = 0;
        int digits = 0;
        for (int c = 0; c <= 0x1ffff; c++) {
            for (int radix = 2; radix <= 36; radix += 8) {
                sum = sum * 31 + Character.digit(c, radix);
            }
            if (Character.isDigit(c)) {
                digits++;
                sum += c;
            }
        }
        System.out.println("chars " + digits + " " + Long.toHexString(sum) + " " + Character.digit('\u0665', 10) + " "
            + Character.digit('\uff3a', 36) + " " + Character.digit('\uff5a', 35) + " " + Character.isDigit('\u00b2'));
    }
}
