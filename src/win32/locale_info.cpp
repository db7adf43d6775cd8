/*
 * Answers Win32's locale queries from ICU. An LCID maps to an ICU locale name, either through the
 * knownLocales table or, for the user and system defaults, through the name read from the
 * environment. Only names whose language ICU has data for are served. findItem classifies the item
 * and then returns a test-forced answer or a cached one; otherwise it computes the answer once
 * with the name, number, date or fixed helpers and keeps it for the process. The W and A entry
 * points copy the UTF-16 answer out, the A form after converting it to UTF-8, both following
 * Win32's count-with-terminator rule.
 */
#include "win32/locale_info.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/uloc.h>
#include <unicode/unum.h>
#include <unicode/unumsys.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <string_view>
#include <utility>

#include "win32/errors.h"
#include "win32/process_env.h"
#include "win32/text_answers.h"

namespace {

// ---- The locales of the stand-in ----

struct KnownLocale {
  // Win32 locale id: the low ten bits hold the primary language and the bits above hold the
  // sublanguage.
  LCID id;
  // The ICU locale name that icuLocaleName returns for this id.
  const char* name;
  // Windows' three-letter language abbreviation where the derivation in
  // languageAbbreviation() misses it; null otherwise.
  const char* abbreviation;
};

// Sorted by id; every name appears once, so the name finds its id again.
constexpr KnownLocale knownLocales[] = {
    {0x0401, "ar_SA", nullptr},    {0x0402, "bg_BG", "BGR"},      {0x0403, "ca_ES", nullptr},
    {0x0404, "zh_TW", "CHT"},      {0x0405, "cs_CZ", "CSY"},      {0x0406, "da_DK", nullptr},
    {0x0407, "de_DE", nullptr},    {0x0408, "el_GR", nullptr},    {0x0409, "en_US", "ENU"},
    {0x040B, "fi_FI", nullptr},    {0x040C, "fr_FR", nullptr},    {0x040D, "he_IL", nullptr},
    {0x040E, "hu_HU", nullptr},    {0x040F, "is_IS", nullptr},    {0x0410, "it_IT", nullptr},
    {0x0411, "ja_JP", nullptr},    {0x0412, "ko_KR", nullptr},    {0x0413, "nl_NL", nullptr},
    {0x0414, "nb_NO", "NOR"},      {0x0415, "pl_PL", "PLK"},      {0x0416, "pt_BR", "PTB"},
    {0x0418, "ro_RO", "ROM"},      {0x0419, "ru_RU", nullptr},    {0x041A, "hr_HR", nullptr},
    {0x041B, "sk_SK", "SKY"},      {0x041C, "sq_AL", nullptr},    {0x041D, "sv_SE", "SVE"},
    {0x041E, "th_TH", nullptr},    {0x041F, "tr_TR", "TRK"},      {0x0420, "ur_PK", nullptr},
    {0x0421, "id_ID", nullptr},    {0x0422, "uk_UA", nullptr},    {0x0423, "be_BY", nullptr},
    {0x0424, "sl_SI", nullptr},    {0x0425, "et_EE", "ETI"},      {0x0426, "lv_LV", "LVI"},
    {0x0427, "lt_LT", "LTH"},      {0x0429, "fa_IR", "FAR"},      {0x042A, "vi_VN", "VIT"},
    {0x042B, "hy_AM", nullptr},    {0x042D, "eu_ES", "EUQ"},      {0x042F, "mk_MK", "MKI"},
    {0x0436, "af_ZA", "AFK"},      {0x0437, "ka_GE", nullptr},    {0x0438, "fo_FO", "FOS"},
    {0x0439, "hi_IN", nullptr},    {0x043E, "ms_MY", "MSL"},      {0x043F, "kk_KZ", "KKZ"},
    {0x0441, "sw_KE", "SWK"},      {0x0445, "bn_IN", "BNG"},      {0x0447, "gu_IN", nullptr},
    {0x0449, "ta_IN", "TAI"},      {0x044A, "te_IN", nullptr},    {0x044B, "kn_IN", "KDI"},
    {0x044E, "mr_IN", nullptr},    {0x0456, "gl_ES", "GLC"},      {0x0464, "fil_PH", "FPO"},
    {0x0801, "ar_IQ", nullptr},    {0x0804, "zh_CN", "CHS"},      {0x0807, "de_CH", "DES"},
    {0x0809, "en_GB", nullptr},    {0x080A, "es_MX", nullptr},    {0x080C, "fr_BE", nullptr},
    {0x0810, "it_CH", nullptr},    {0x0813, "nl_BE", nullptr},    {0x0814, "nn_NO", "NON"},
    {0x0816, "pt_PT", "PTG"},      {0x0C01, "ar_EG", nullptr},    {0x0C04, "zh_HK", "ZHH"},
    {0x0C07, "de_AT", nullptr},    {0x0C09, "en_AU", nullptr},    {0x0C0A, "es_ES", "ESN"},
    {0x0C0C, "fr_CA", nullptr},    {0x1004, "zh_SG", "ZHI"},      {0x1007, "de_LU", nullptr},
    {0x1009, "en_CA", nullptr},    {0x100C, "fr_CH", "FRS"},      {0x1409, "en_NZ", "ENZ"},
    {0x140C, "fr_LU", nullptr},    {0x1809, "en_IE", nullptr},    {0x1C09, "en_ZA", "ENS"},
    {0x200A, "es_VE", nullptr},    {0x240A, "es_CO", "ESO"},      {0x241A, "sr_Latn_RS", "SRM"},
    {0x280A, "es_PE", "ESR"},      {0x281A, "sr_Cyrl_RS", "SRO"}, {0x2C0A, "es_AR", "ESS"},
    {0x340A, "es_CL", "ESL"},      {0x3801, "ar_AE", "ARU"},      {0x4009, "en_IN", "ENN"},
    {0x4809, "en_SG", "ENE"},      {0x540A, "es_US", "EST"},
};

// Windows' numbers for the sign patterns where ICU's patterns give another
// answer than the one callers know: en-US keeps the parenthesised negative
// currency of its Windows default.
struct ItemOverride {
  const char* name;
  LCTYPE item;
  const char16_t* text;
};

// computeItem checks these before any ICU lookup. Because findItem consults the forced answers
// first, a forced test answer still wins over these.
constexpr ItemOverride itemOverrides[] = {
    {"en_US", LOCALE_INEGCURR, u"0"},
};

// The languages ICU has data for.
const std::set<std::string>& icuLanguages() {
  // Built once on first use from every locale ICU lists, keeping only the language part; e.g.
  // de_DE and de_AT both add de.
  static const std::set<std::string> languages = [] {
    std::set<std::string> found;
    for (int32_t i = 0, n = uloc_countAvailable(); i < n; ++i) {
      char language[ULOC_LANG_CAPACITY] = {};
      UErrorCode status = U_ZERO_ERROR;
      uloc_getLanguage(uloc_getAvailable(i), language, sizeof language, &status);
      if (U_SUCCESS(status)) found.insert(language);
    }
    return found;
  }();
  return languages;
}

// Empty when ICU fails; e.g. sr_Latn_RS gives sr.
std::string languageOf(const std::string& name) {
  char language[ULOC_LANG_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  uloc_getLanguage(name.c_str(), language, sizeof language, &status);
  return U_SUCCESS(status) ? language : "";
}

// Only the language is checked, so a country ICU lacks data for still counts as known.
bool icuKnows(const std::string& name) { return icuLanguages().count(languageOf(name)) != 0; }

// Linear scan of the table; an id that is not listed gives null.
const KnownLocale* knownLocale(LCID id) {
  for (const KnownLocale& known : knownLocales) {
    if (known.id == id) return &known;
  }
  return nullptr;
}

// The table's row of the name; for a name without a country, the first row
// of its language.
const KnownLocale* knownLocale(const std::string& name) {
  for (const KnownLocale& known : knownLocales) {
    if (name == known.name) return &known;
  }
  // A name with a country but no exact row is not matched to another country of the same language.
  if (name.find('_') != std::string::npos) return nullptr;
  // Because the table is sorted by id, de finds de_DE (0x0407), the first de row.
  for (const KnownLocale& known : knownLocales) {
    if (languageOf(known.name) == name) return &known;
  }
  return nullptr;
}

// ---- The default locale ----

// A POSIX locale name ("de_DE.UTF-8@euro") or a language tag as ICU's
// canonical name; "C", "POSIX" and names ICU has no data for give en_US.
std::string canonicalDefault(std::string value) {
  // Drops the codeset and modifier: de_DE.UTF-8@euro becomes de_DE.
  value = value.substr(0, value.find_first_of(".@"));
  if (value.empty() || value == "C" || value == "POSIX") return "en_US";
  char canonical[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  uloc_canonicalize(value.c_str(), canonical, sizeof canonical, &status);
  // A not-terminated warning means the name exactly filled the buffer, so it is refused like a
  // failure.
  if (U_FAILURE(status) || status == U_STRING_NOT_TERMINATED_WARNING || !icuKnows(canonical)) return "en_US";
  // A bare language takes the country of its first row in the table.
  const KnownLocale* known = knownLocale(std::string(canonical));
  // A canonical name that is not in the table, such as a country the table lacks, is kept as ICU
  // gave it.
  return known != nullptr ? known->name : canonical;
}

std::string readDefaultLocale() {
  // The first non-empty variable decides, even when its value falls back to en_US; later variables
  // are not tried then.
  for (const char* variable : {"IXO_LOCALE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
    std::string value = win32::environmentValue(variable);
    if (!value.empty()) return canonicalDefault(value);
  }
  return "en_US";
}

std::mutex& defaultLock() {
  // Never destroyed, so the lock stays usable while other statics are being torn down.
  static std::mutex* lock = new std::mutex;
  return *lock;
}

std::string& defaultName() {
  // Read from the environment on first use. After that only reloadDefaultLocale changes it, and
  // both paths hold defaultLock.
  static std::string name = readDefaultLocale();
  return name;
}

// Returns a copy, so the caller's name stays stable while another thread reloads.
std::string defaultLocale() {
  std::lock_guard<std::mutex> guard(defaultLock());
  return defaultName();
}

// ---- Reading ICU ----

// Calls an ICU function that fills a UChar buffer, growing the buffer when
// it reports an overflow; empty when it fails.
template <typename Fill>
std::u16string icuText(Fill fill) {
  // The first try uses 64 units. On overflow ICU reports the needed length without the terminator,
  // so length+1 units let the second call terminate too.
  std::u16string text(64, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = fill(text.data(), static_cast<int32_t>(text.size()), &status);
  // Only an overflow leads to a retry. Any other failure, or a failure of the retry, gives an
  // empty string.
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    text.assign(static_cast<size_t>(length) + 1, u'\0');
    status = U_ZERO_ERROR;
    length = fill(text.data(), static_cast<int32_t>(text.size()), &status);
  }
  if (U_FAILURE(status)) return std::u16string();
  text.resize(static_cast<size_t>(length));
  return text;
}

// Widens byte by byte, which is right only for ASCII; every caller here passes codes, digits or
// table abbreviations.
std::u16string widened(std::string_view text) { return std::u16string(text.begin(), text.end()); }

struct NumberFormatter {
  // A failed open leaves format null, and numberItem checks it before using the other members.
  NumberFormatter(const std::string& name, UNumberFormatStyle style) {
    UErrorCode status = U_ZERO_ERROR;
    format = unum_open(style, nullptr, 0, name.c_str(), nullptr, &status);
    if (U_FAILURE(status)) format = nullptr;
  }
  ~NumberFormatter() {
    if (format != nullptr) unum_close(format);
  }
  NumberFormatter(const NumberFormatter&) = delete;
  NumberFormatter& operator=(const NumberFormatter&) = delete;

  std::u16string symbol(UNumberFormatSymbol which) const {
    return icuText([&](UChar* out, int32_t size, UErrorCode* status) {
      return unum_getSymbol(format, which, out, size, status);
    });
  }
  std::u16string textAttribute(UNumberFormatTextAttribute which) const {
    return icuText([&](UChar* out, int32_t size, UErrorCode* status) {
      return unum_getTextAttribute(format, which, out, size, status);
    });
  }
  int32_t attribute(UNumberFormatAttribute which) const { return unum_getAttribute(format, which); }

  UNumberFormat* format;
};

// Windows' grouping text: "3;0" for groups of three, "3;2;0" for a first
// group of three and then groups of two, "0" for no grouping.
std::u16string groupingText(const NumberFormatter& numbers) {
  // Example: primary 3 with secondary 2 gives 3;2;0, while primary 3 with a secondary of 0, -1 or
  // 3 gives 3;0.
  int32_t primary = numbers.attribute(UNUM_GROUPING_SIZE);
  int32_t secondary = numbers.attribute(UNUM_SECONDARY_GROUPING_SIZE);
  if (!numbers.attribute(UNUM_GROUPING_USED) || primary <= 0) return u"0";
  std::string text = std::to_string(primary) + ";";
  if (secondary > 0 && secondary != primary) text += std::to_string(secondary) + ";";
  return widened(text + "0");
}

// The shape of an affix pair in the letters of Windows' sign patterns: "$"
// for the currency symbol, "-" for the minus sign, "." for the digits, " "
// for any space; brackets stay and direction marks are dropped.
std::u16string signShape(const NumberFormatter& numbers, bool negative, bool currency) {
  // A dot stands for the digits between prefix and suffix; e.g. prefix "-$" with an empty suffix
  // gives "-$.".
  std::u16string text = numbers.textAttribute(negative ? UNUM_NEGATIVE_PREFIX : UNUM_POSITIVE_PREFIX) + u"." +
                        numbers.textAttribute(negative ? UNUM_NEGATIVE_SUFFIX : UNUM_POSITIVE_SUFFIX);
  std::u16string symbol = currency ? numbers.symbol(UNUM_CURRENCY_SYMBOL) : std::u16string();
  // Only the first occurrence of the currency symbol becomes $.
  size_t at = symbol.empty() ? std::u16string::npos : text.find(symbol);
  if (at != std::u16string::npos) text.replace(at, symbol.size(), u"$");
  std::u16string minus = numbers.symbol(UNUM_MINUS_SIGN_SYMBOL);
  std::u16string shape;
  for (size_t i = 0; i < text.size(); ++i) {
    // The minus symbol is matched as a whole string before single characters, so a multi-unit
    // minus still yields one '-'. Any character outside the kept set, such as letters or direction
    // marks, is dropped.
    if (!minus.empty() && text.compare(i, minus.size(), minus) == 0) {
      shape += u'-';
      i += minus.size() - 1;
    } else if (text[i] == u' ' || text[i] == 0xA0 || text[i] == 0x202F) {
      shape += u' ';
    } else if (std::u16string_view(u"$.()-").find(text[i]) != std::u16string_view::npos) {
      shape += text[i];
    }
  }
  return shape;
}

// The index of the shape among the forms, as decimal text; the fallback when
// it is none of them.
std::u16string formIndex(const std::u16string& shape, std::initializer_list<std::u16string_view> forms,
                         int fallback) {
  // e.g. the shape "-$." is index 1 in the INEGCURR list.
  int index = 0;
  for (std::u16string_view form : forms) {
    if (shape == form) return widened(std::to_string(index));
    ++index;
  }
  return widened(std::to_string(fallback));
}

std::u16string numberItem(const std::string& name, LCTYPE item) {
  // These items open a currency formatter, whose symbols and affixes differ from the decimal
  // formatter's; the other number items use UNUM_DECIMAL.
  bool currency = item == LOCALE_SCURRENCY || item == LOCALE_SINTLSYMBOL || item == LOCALE_SMONDECIMALSEP ||
                  item == LOCALE_SMONTHOUSANDSEP || item == LOCALE_SMONGROUPING || item == LOCALE_ICURRDIGITS ||
                  item == LOCALE_ICURRENCY || item == LOCALE_INEGCURR;
  NumberFormatter numbers(name, currency ? UNUM_CURRENCY : UNUM_DECIMAL);
  if (numbers.format == nullptr) return std::u16string();
  switch (item) {
    case LOCALE_SDECIMAL: return numbers.symbol(UNUM_DECIMAL_SEPARATOR_SYMBOL);
    case LOCALE_STHOUSAND: return numbers.symbol(UNUM_GROUPING_SEPARATOR_SYMBOL);
    case LOCALE_SMONDECIMALSEP: return numbers.symbol(UNUM_MONETARY_SEPARATOR_SYMBOL);
    case LOCALE_SMONTHOUSANDSEP: return numbers.symbol(UNUM_MONETARY_GROUPING_SEPARATOR_SYMBOL);
    case LOCALE_SGROUPING:
    case LOCALE_SMONGROUPING: return groupingText(numbers);
    case LOCALE_SCURRENCY: return numbers.symbol(UNUM_CURRENCY_SYMBOL);
    case LOCALE_SINTLSYMBOL: return numbers.symbol(UNUM_INTL_CURRENCY_SYMBOL);
    // The currency formatter's maximum fraction digits; a formatter allowing two decimals answers
    // 2.
    case LOCALE_ICURRDIGITS: return widened(std::to_string(numbers.attribute(UNUM_MAX_FRACTION_DIGITS)));
    case LOCALE_SNEGATIVESIGN: return numbers.symbol(UNUM_MINUS_SIGN_SYMBOL);
    case LOCALE_SNAN: return numbers.symbol(UNUM_NAN_SYMBOL);
    case LOCALE_SPOSINFINITY: return numbers.symbol(UNUM_INFINITY_SYMBOL);
    // Windows' negative infinity is written as the minus symbol followed by the infinity symbol.
    case LOCALE_SNEGINFINITY: return numbers.symbol(UNUM_MINUS_SIGN_SYMBOL) + numbers.symbol(UNUM_INFINITY_SYMBOL);
    // The index places the symbol before, after, before with a space, or after with a space; an
    // unmatched shape answers 0.
    case LOCALE_ICURRENCY: return formIndex(signShape(numbers, false, true), {u"$.", u".$", u"$ .", u". $"}, 0);
    case LOCALE_INEGCURR:
      return formIndex(signShape(numbers, true, true),
                       {u"($.)", u"-$.", u"$-.", u"$.-", u"(.$)", u"-.$", u".-$", u".$-", u"-. $", u"-$ .", u". $-",
                        u"$ .-", u"$ -.", u".- $", u"($ .)", u"(. $)"},
                       1);
    case LOCALE_INEGNUMBER:
      // An unmatched shape answers 1, the plain leading minus.
      return formIndex(signShape(numbers, true, false), {u"(.)", u"-.", u"- .", u".-", u". -"}, 1);
  }
  return std::u16string();
}

// The locale's native digits: its numbering system's, when that is a plain
// list of ten; otherwise the ASCII digits.
std::u16string nativeDigits(const std::string& name) {
  // unumsys_open picks the numbering system ICU names for the locale.
  UErrorCode status = U_ZERO_ERROR;
  UNumberingSystem* system = unumsys_open(name.c_str(), &status);
  std::u16string digits;
  if (U_SUCCESS(status) && !unumsys_isAlgorithmic(system)) {
    digits = icuText([&](UChar* out, int32_t size, UErrorCode* error) {
      return unumsys_getDescription(system, out, size, error);
    });
  }
  unumsys_close(system);
  // Any description other than ten units, including the empty one from an algorithmic or failed
  // system, falls back to ASCII.
  return digits.size() == 10 ? digits : u"0123456789";
}

// An ICU date pattern in the letters of Windows' date and time formats:
// years always as "yyyy", weekdays as "ddd"/"dddd", "tt" for AM/PM, "g" for
// the era; parts Windows cannot express (zones, fractions) are dropped, and
// the narrow and no-break spaces of ICU's patterns become plain spaces.
std::u16string windowsDatePattern(const std::u16string& pattern) {
  std::u16string out;
  for (size_t i = 0; i < pattern.size();) {
    char16_t c = pattern[i];
    // Quoted literals are copied with their quotes, and an unclosed quote runs to the end of the
    // pattern.
    if (c == u'\'') {
      size_t close = pattern.find(u'\'', i + 1);
      close = close == std::u16string::npos ? pattern.size() - 1 : close;
      out += pattern.substr(i, close - i + 1);
      i = close + 1;
      continue;
    }
    // Counts a run of one letter; the run's length picks the Windows form.
    size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    i += run;
    // Numeric fields keep one or two letters, so ICU's hhh becomes hh.
    size_t n = std::min<size_t>(run, 2);
    switch (c) {
      case u'y': case u'Y': case u'u': out += u"yyyy"; break;
      // M to MMMM keep their length and MMMMM becomes MMM; standalone L maps the same way.
      case u'M': case u'L': out += std::u16string(run >= 5 ? 3 : run, u'M'); break;
      // One to three letters give ddd, and four or more give dddd.
      case u'E': case u'c': case u'e': out += run >= 4 ? u"dddd" : u"ddd"; break;
      case u'G': out += run >= 4 ? u"gg" : u"g"; break;
      case u'd': case u'h': case u'H': case u'm': case u's': out += std::u16string(n, c); break;
      // K and k are written with Windows' 12-hour and 24-hour letters.
      case u'K': out += std::u16string(n, u'h'); break;
      case u'k': out += std::u16string(n, u'H'); break;
      case u'a': case u'b': case u'B': out += u"tt"; break;
      case 0xA0: case 0x202F: out += std::u16string(run, u' '); break;
      // Other letters, such as the zone z, fraction S or week w, are dropped; punctuation runs are
      // copied unchanged.
      default:
        if ((c < u'a' || c > u'z') && (c < u'A' || c > u'Z')) out += std::u16string(run, c);
    }
  }
  // Trims the spaces left where a dropped field stood; e.g. "h:mm:ss a z" becomes "h:mm:ss tt "
  // and then "h:mm:ss tt". Doubled inner spaces remain.
  size_t first = out.find_first_not_of(u' ');
  size_t last = out.find_last_not_of(u' ');
  return first == std::u16string::npos ? std::u16string() : out.substr(first, last - first + 1);
}

struct DateFormatter {
  // The zone is fixed to UTC, and only patterns and symbols are read from the formatter, never a
  // formatted date.
  DateFormatter(const std::string& name, UDateFormatStyle time, UDateFormatStyle date) {
    UErrorCode status = U_ZERO_ERROR;
    format = udat_open(time, date, name.c_str(), u"UTC", -1, nullptr, 0, &status);
    if (U_FAILURE(status)) format = nullptr;
  }
  ~DateFormatter() {
    if (format != nullptr) udat_close(format);
  }
  DateFormatter(const DateFormatter&) = delete;
  DateFormatter& operator=(const DateFormatter&) = delete;

  std::u16string pattern() const {
    return icuText([&](UChar* out, int32_t size, UErrorCode* status) {
      return udat_toPattern(format, false, out, size, status);
    });
  }
  std::u16string symbol(UDateFormatSymbolType type, int32_t index) const {
    return icuText([&](UChar* out, int32_t size, UErrorCode* status) {
      return udat_getSymbols(format, type, index, out, size, status);
    });
  }

  UDateFormat* format;
};

std::u16string dateItem(const std::string& name, LCTYPE item) {
  UDateFormatStyle time = item == LOCALE_STIMEFORMAT ? UDAT_MEDIUM : UDAT_NONE;
  UDateFormatStyle date = item == LOCALE_SSHORTDATE ? UDAT_SHORT : item == LOCALE_SLONGDATE ? UDAT_FULL : UDAT_NONE;
  // Day, month and AM/PM items ask for no style, so they get a short-date formatter and read its
  // symbols.
  if (time == UDAT_NONE && date == UDAT_NONE) date = UDAT_SHORT;
  DateFormatter dates(name, time, date);
  if (dates.format == nullptr) return std::u16string();
  // S1159 and S2359 are adjacent ids, so their difference is ICU's index: 0 for AM and 1 for PM.
  if (item == LOCALE_S1159 || item == LOCALE_S2359) return dates.symbol(UDAT_AM_PMS, item - LOCALE_S1159);
  // This range covers the seven full day names and the seven abbreviated ones that follow them.
  if (item >= LOCALE_SDAYNAME1 && item < LOCALE_SABBREVDAYNAME1 + 7) {
    bool abbreviated = item >= LOCALE_SABBREVDAYNAME1;
    // Windows counts from Monday, ICU from Sunday = 1.
    int32_t monday0 = static_cast<int32_t>(item - (abbreviated ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1));
    // Example: SDAYNAME1 (Monday, 0) gives (0+1)%7+1 = 2, ICU's Monday, and SDAYNAME7 (Sunday, 6)
    // gives 1.
    return dates.symbol(abbreviated ? UDAT_STANDALONE_SHORT_WEEKDAYS : UDAT_STANDALONE_WEEKDAYS, (monday0 + 1) % 7 + 1);
  }
  if (item >= LOCALE_SMONTHNAME1 && item < LOCALE_SABBREVMONTHNAME1 + 12) {
    bool abbreviated = item >= LOCALE_SABBREVMONTHNAME1;
    int32_t month = static_cast<int32_t>(item - (abbreviated ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1));
    // ICU's month index starts at 0 like the offset, so January is 0.
    return dates.symbol(abbreviated ? UDAT_STANDALONE_SHORT_MONTHS : UDAT_STANDALONE_MONTHS, month);
  }
  // The format items end here; the pattern is read unlocalized and then converted.
  return windowsDatePattern(dates.pattern());
}

// Sunday is day 1 in ICU, 6 in Windows (Monday 0).
std::u16string firstDayOfWeek(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  UCalendar* calendar = ucal_open(nullptr, 0, name.c_str(), UCAL_GREGORIAN, &status);
  if (U_FAILURE(status)) return std::u16string();
  // Example: Monday (2) gives (2+5)%7 = 0, and Sunday (1) gives 6.
  int32_t first = ucal_getAttribute(calendar, UCAL_FIRST_DAY_OF_WEEK);
  ucal_close(calendar);
  return widened(std::to_string((first + 5) % 7));
}

// A name of the locale given in the language of another (ICU's display
// functions share one form).
using DisplayCall = int32_t (*)(const char*, const char*, UChar*, int32_t, UErrorCode*);

std::u16string displayText(DisplayCall call, const char* locale, const char* inLocale) {
  return icuText(
      [&](UChar* out, int32_t size, UErrorCode* status) { return call(locale, inLocale, out, size, status); });
}

std::string countryOf(const std::string& name) {
  char country[ULOC_COUNTRY_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  uloc_getCountry(name.c_str(), country, sizeof country, &status);
  return U_SUCCESS(status) ? country : "";
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
  return text;
}

// Windows' three-letter language abbreviation: the table's where it has one;
// else ICU's ISO 639-2 code for a locale of the language's first sublanguage
// (0x0407 "DEU"), or the two-letter code and the country's first letter for
// the others (0x0C07 "DEA").
std::u16string languageAbbreviation(const std::string& name) {
  const KnownLocale* known = knownLocale(name);
  if (known != nullptr && known->abbreviation != nullptr) return widened(known->abbreviation);
  std::string language = languageOf(name);
  // (id >> 10) == 1 marks the first sublanguage: 0x0407 >> 10 is 1, while 0x0C07 >> 10 is 3. A
  // name without a row also takes ICU's ISO 639-2 code.
  if (known == nullptr || (known->id >> 10) == 1) return widened(upper(uloc_getISO3Language(name.c_str())));
  // e.g. de_AT: de plus A, upper-cased, gives DEA.
  return widened(upper(language.substr(0, 2) + countryOf(name).substr(0, 1)));
}

std::u16string languageId(const std::string& name) {
  const KnownLocale* known = knownLocale(name);
  char text[8];
  // Four lower-case hex digits, e.g. 0409; a name without a row answers 0c00.
  std::snprintf(text, sizeof text, "%04x", known != nullptr ? known->id : 0x0C00u);
  return widened(text);
}

std::u16string nameItem(const std::string& name, LCTYPE item) {
  const char* locale = name.c_str();
  switch (item) {
    case LOCALE_ILANGUAGE: return languageId(name);
    // SLANGUAGE is the full display name in English, language and country together.
    case LOCALE_SLANGUAGE: return displayText(uloc_getDisplayName, locale, "en");
    case LOCALE_SABBREVLANGNAME: return languageAbbreviation(name);
    case LOCALE_SNATIVELANGNAME: return displayText(uloc_getDisplayLanguage, locale, locale);
    case LOCALE_SENGLANGUAGE: return displayText(uloc_getDisplayLanguage, locale, "en");
    case LOCALE_SCOUNTRY:
    // SCOUNTRY answers the English name, the same as SENGCOUNTRY.
    case LOCALE_SENGCOUNTRY: return displayText(uloc_getDisplayCountry, locale, "en");
    case LOCALE_SNATIVECTRYNAME: return displayText(uloc_getDisplayCountry, locale, locale);
    case LOCALE_SABBREVCTRYNAME: return widened(uloc_getISO3Country(locale));
    case LOCALE_SISO639LANGNAME: return widened(languageOf(name));
    case LOCALE_SISO3166CTRYNAME: return widened(countryOf(name));
  }
  return std::u16string();
}

enum class ItemKind { unknown, name, number, date, fixed };

ItemKind kindOf(LCTYPE item) {
  switch (item) {
    case LOCALE_ILANGUAGE: case LOCALE_SLANGUAGE: case LOCALE_SABBREVLANGNAME: case LOCALE_SNATIVELANGNAME:
    case LOCALE_SENGLANGUAGE: case LOCALE_SCOUNTRY: case LOCALE_SENGCOUNTRY: case LOCALE_SNATIVECTRYNAME:
    case LOCALE_SABBREVCTRYNAME: case LOCALE_SISO639LANGNAME: case LOCALE_SISO3166CTRYNAME:
      return ItemKind::name;
    case LOCALE_SDECIMAL: case LOCALE_STHOUSAND: case LOCALE_SGROUPING: case LOCALE_SCURRENCY:
    case LOCALE_SINTLSYMBOL: case LOCALE_SMONDECIMALSEP: case LOCALE_SMONTHOUSANDSEP: case LOCALE_SMONGROUPING:
    case LOCALE_ICURRDIGITS: case LOCALE_ICURRENCY: case LOCALE_INEGCURR: case LOCALE_SNEGATIVESIGN:
    case LOCALE_SNAN: case LOCALE_SPOSINFINITY: case LOCALE_SNEGINFINITY: case LOCALE_INEGNUMBER:
      return ItemKind::number;
    case LOCALE_SSHORTDATE: case LOCALE_SLONGDATE: case LOCALE_STIMEFORMAT: case LOCALE_S1159: case LOCALE_S2359:
      return ItemKind::date;
    case LOCALE_IDIGITS: case LOCALE_SPOSITIVESIGN: case LOCALE_SNATIVEDIGITS: case LOCALE_IFIRSTDAYOFWEEK:
      return ItemKind::fixed;
  }
  // Day and month names form one contiguous run of ids, from SDAYNAME1 to the last abbreviated
  // month.
  bool dayOrMonth = item >= LOCALE_SDAYNAME1 && item < LOCALE_SABBREVMONTHNAME1 + 12;
  return dayOrMonth ? ItemKind::date : ItemKind::unknown;
}

std::u16string computeItem(const std::string& name, LCTYPE item) {
  // Override rows win over ICU for their locale and item.
  for (const ItemOverride& entry : itemOverrides) {
    if (entry.item == item && name == entry.name) return entry.text;
  }
  switch (kindOf(item)) {
    case ItemKind::name: return nameItem(name, item);
    case ItemKind::number: return numberItem(name, item);
    case ItemKind::date: return dateItem(name, item);
    case ItemKind::fixed: break;
    case ItemKind::unknown: return std::u16string();
  }
  // Windows answers two fraction digits and an empty positive sign for
  // nearly every locale; ICU has neither item.
  if (item == LOCALE_IDIGITS) return u"2";
  if (item == LOCALE_SNATIVEDIGITS) return nativeDigits(name);
  if (item == LOCALE_IFIRSTDAYOFWEEK) return firstDayOfWeek(name);
  // SPOSITIVESIGN reaches this point and answers empty.
  return std::u16string();
}

using ItemKey = std::pair<std::string, LCTYPE>;

// Answers are computed once per locale and item and kept: callers read an
// item twice (its size, then its text) and look names up in loops. Answers
// that tests set go before them.
struct ItemAnswers {
  // Guards both maps. It is held while an answer is computed, so first computations run one at a
  // time.
  std::mutex lock;
  std::map<ItemKey, std::u16string> computed;
  // Answers set by setTestLocaleItem; findItem checks them before the computed map.
  std::map<ItemKey, std::u16string> forced;
};

ItemAnswers& itemAnswers() {
  // Never destroyed, like defaultLock.
  static ItemAnswers* answers = new ItemAnswers;
  return *answers;
}

bool findItem(LCID locale, LCTYPE item, std::u16string& text) {
  // An unknown LCID fails here, with icuLocaleName's ERROR_INVALID_PARAMETER.
  std::string name = win32::icuLocaleName(locale);
  if (name.empty()) return false;
  // Stripping the no-user-override flag lets the flagged item share the answer cached for the
  // plain one.
  item &= ~LOCALE_NOUSEROVERRIDE;
  // Checked before the lock is taken, so unknown items never enter either map.
  if (kindOf(item) == ItemKind::unknown) return SetLastError(ERROR_INVALID_FLAGS), false;
  ItemAnswers& answers = itemAnswers();
  std::lock_guard<std::mutex> guard(answers.lock);
  auto forced = answers.forced.find({name, item});
  if (forced != answers.forced.end()) return text = forced->second, true;
  auto found = answers.computed.find({name, item});
  if (found == answers.computed.end()) {
    // An empty computed answer is cached too; it is returned as an empty text with a size of 1.
    found = answers.computed.emplace(ItemKey(name, item), computeItem(name, item)).first;
  }
  text = found->second;
  return true;
}

template <typename Char>
int copyItem(const std::basic_string<Char>& text, Char* buffer, int size) {
  // Win32 counts the terminator, so "en" needs 3.
  int needed = static_cast<int>(text.size()) + 1;
  // A size of 0 asks only for the needed count; the buffer is not touched.
  if (size == 0) return needed;
  // A short or null buffer fails with ERROR_INSUFFICIENT_BUFFER and a return of 0; nothing is
  // written.
  if (buffer == nullptr || size < needed) return SetLastError(ERROR_INSUFFICIENT_BUFFER), 0;
  std::copy(text.begin(), text.end(), buffer);
  buffer[text.size()] = 0;
  return needed;
}

std::string utf8Of(const std::u16string& text) {
  // Three bytes per UTF-16 unit is the most UTF-8 needs, since a surrogate pair takes four bytes
  // for two units; one more byte holds the terminator.
  std::string out(text.size() * 3 + 1, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  // Unpaired surrogates become U+FFFD rather than causing a failure.
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, text.data(),
                     static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  // Any failure gives an empty text.
  out.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
  return out;
}

template <typename Char, typename Callback>
BOOL enumerateLocales(Callback callback, DWORD flags) {
  // Only LCID_INSTALLED and LCID_SUPPORTED are accepted, and both list the same locales.
  if (callback == nullptr) return SetLastError(ERROR_INVALID_PARAMETER), FALSE;
  if (flags != LCID_INSTALLED && flags != LCID_SUPPORTED) return SetLastError(ERROR_INVALID_FLAGS), FALSE;
  for (const KnownLocale& known : knownLocales) {
    // Rows whose language ICU lacks are skipped, matching icuLocaleName's refusal of their ids.
    if (!icuKnows(known.name)) continue;
    char digits[9];
    // Eight upper-case hex digits, e.g. 00000409; the terminator is copied too, making nine units.
    std::snprintf(digits, sizeof digits, "%08X", known.id);
    Char id[9];
    std::copy(digits, digits + 9, id);
    // A callback that returns FALSE stops the walk, yet the call still returns TRUE.
    if (!callback(id)) break;
  }
  return TRUE;
}

}  // namespace

namespace win32 {

std::string icuLocaleName(LCID locale) {
  // Keeping only the low 16 bits drops any sort id from the upper bits.
  locale &= 0xFFFF;  // sort ids are not told apart
  if (locale == LOCALE_USER_DEFAULT || locale == LOCALE_SYSTEM_DEFAULT) return defaultLocale();
  const KnownLocale* known = knownLocale(locale);
  if (known == nullptr || !icuKnows(known->name)) return SetLastError(ERROR_INVALID_PARAMETER), std::string();
  return known->name;
}

// Re-reads the variables. Cached answers are keyed by name, so a new default name gets entries of
// its own.
void reloadDefaultLocale() {
  std::lock_guard<std::mutex> guard(defaultLock());
  defaultName() = readDefaultLocale();
}

void setTestLocaleItem(LCID locale, LCTYPE item, const char16_t* text) {
  // A null text removes the forced answer, letting computed or override answers show again. An
  // unknown LCID keys the entry by an empty name, which findItem never looks up.
  ItemKey key(icuLocaleName(locale), item);
  ItemAnswers& answers = itemAnswers();
  std::lock_guard<std::mutex> guard(answers.lock);
  if (text != nullptr) answers.forced[key] = text;
  else answers.forced.erase(key);
}

}  // namespace win32

int GetLocaleInfoW(LCID locale, LCTYPE item, LPWSTR buffer, int size) {
  // Returns 0 before any lookup when refuseWideCall says so.
  if (win32::refuseWideCall()) return 0;
  std::u16string text;
  if (!findItem(locale, item, text)) return 0;
  return copyItem(text, buffer, size);
}

int GetLocaleInfoA(LCID locale, LCTYPE item, LPSTR buffer, int size) {
  std::u16string text;
  if (!findItem(locale, item, text)) return 0;
  // The A form reports the UTF-8 byte count, terminator included, rather than the UTF-16 count.
  return copyItem(utf8Of(text), buffer, size);
}

BOOL EnumSystemLocalesW(LOCALE_ENUMPROCW callback, DWORD flags) {
  if (win32::refuseWideCall()) return FALSE;
  return enumerateLocales<WCHAR>(callback, flags);
}

BOOL EnumSystemLocalesA(LOCALE_ENUMPROCA callback, DWORD flags) { return enumerateLocales<char>(callback, flags); }
