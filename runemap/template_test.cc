// Templates: which ones are accepted, and that the formatter writes what the
// C library's printf writes for every accepted conversion.
#include "runemap/template.h"

#include <gtest/gtest.h>

#include "common/output.h"

#include <cstdio>
#include <string>

namespace {

// What the template writes to the output, which must be what it makes as a
// string (the form used for byte slots).
std::string written(const Template& t, FormatWidth width, CodePoint value) {
  // format_to takes the small or image path when the template is small, and format_to_string
  // always takes emit_template. Comparing them here checks every fast path against the general one
  // in each test.
  std::string text;
  Output out(string_target(&text), null_target());
  format_to(out, t, width, value);
  out.flush();
  EXPECT_EQ(text, format_to_string(t, width, value));
  return text;
}

// The parse must succeed; the result is what the output received.
std::string format(const std::string& text, FormatWidth width, CodePoint value) {
  Template t;
  EXPECT_TRUE(parse_template(text.c_str(), &t)) << text;
  return written(t, width, value);
}

// '*' and '$' stop the conversion because only digits are read after the flags. "%d%d" has a
// second conversion, and "%" or "abc%" end before a letter. "%lll" and "%hhh" leave an extra
// length letter. The long widths and precisions pass INT_MAX.
TEST(Template, RejectsWhatIsNotOneSafeIntegerConversion) {
  for (const char* text : {"%s", "%p", "%n", "%f", "%e", "%g", "%a", "%*d", "%.*d", "%1$d",
                           "%d%d", "%X and %u", "%", "abc%", "%q", "%lq", "%Lf", "%jd", "%zu",
                           "%lll", "%hhh", "%99999999999d", "%.99999999999d"}) {
    Template t;
    EXPECT_FALSE(parse_template(text, &t)) << text;
  }
}

// "[U+%04X]" at WIDTH_UNSIGNED goes through the image, and "&#%u;" through plain_number.
TEST(Template, LiteralsPercentSignsAndNoConversion) {
  EXPECT_EQ(format("", WIDTH_UNSIGNED, 0x263A), "");
  EXPECT_EQ(format("?", WIDTH_UNSIGNED, 0x263A), "?");
  EXPECT_EQ(format("100%% %%", WIDTH_UNSIGNED, 0x263A), "100% %");
  EXPECT_EQ(format("[U+%04X]", WIDTH_UNSIGNED, 0x20AC), "[U+20AC]");
  EXPECT_EQ(format("[U+%08lX]", WIDTH_ULONG, 0x1F600), "[U+0001F600]");
  EXPECT_EQ(format("&#%u;", WIDTH_UNSIGNED, 0x263A), "&#9786;");
  EXPECT_EQ(format("%%%X%%", WIDTH_UNSIGNED, 0xAB), "%AB%");
  // Long literals and wide fields take the general road.
  const std::string long_text(300, 'h');
  EXPECT_EQ(format(long_text + "%X" + long_text, WIDTH_UNSIGNED, 0xAB), long_text + "AB" + long_text);
  EXPECT_EQ(format("<%-200X>", WIDTH_UNSIGNED, 0xAB), "<AB" + std::string(198, ' ') + ">");
  EXPECT_EQ(format("<%.150u>", WIDTH_UNSIGNED, 7), "<" + std::string(149, '0') + "7>");
  // %d of 0xFFFFFFFF is -1: two characters, so a width of 129 leaves 127 spaces, and 129 over
  // SMALL_PIECE keeps it off the small path.
  EXPECT_EQ(format("<%129d>", WIDTH_ULONG, 0xFFFFFFFF), "<" + std::string(127, ' ') + "-1>");
}

// The width picks the bits and the length casts them: %lX at WIDTH_UNSIGNED still sees only
// 0xF641, while %hX at WIDTH_ULONG cuts 0x1F641 to 0xF641.
TEST(Template, WidthDecidesTheNumberAndLengthItsType) {
  EXPECT_EQ(format("%X", WIDTH_UCHAR, 0x1F641), "41");
  EXPECT_EQ(format("%X", WIDTH_UNSIGNED, 0x1F641), "F641");
  EXPECT_EQ(format("%X", WIDTH_ULONG, 0x1F641), "1F641");
  EXPECT_EQ(format("%lX", WIDTH_UNSIGNED, 0x1F641), "F641");
  EXPECT_EQ(format("%hX", WIDTH_ULONG, 0x1F641), "F641");
  EXPECT_EQ(format("%hhX", WIDTH_ULONG, 0x1F641), "41");
  EXPECT_EQ(format("%d", WIDTH_ULONG, 0xFFFFFFFF), "-1");
  EXPECT_EQ(format("%ld", WIDTH_ULONG, 0xFFFFFFFF), "4294967295");
  EXPECT_EQ(format("%c", WIDTH_UCHAR, 0x141), "A");
  EXPECT_EQ(format("%c", WIDTH_UCHAR, 0x100), std::string(1, '\0'));
  EXPECT_EQ(format("%lc", WIDTH_ULONG, 0xE9), "\xE9");  // a byte, not a wide character
}

// Every combination of flags, width, precision, length and letter, against
// snprintf with an argument of the type the length names.
TEST(Template, AgreesWithPrintf) {
  // 10 flag sets, 6 widths, 6 precisions, 5 lengths and 6 letters make 10800 templates, plus 60
  // for %c. At 3 widths and 17 values that is 553860 comparisons, well over the 50000 checked at
  // the end.
  const char* flag_sets[] = {"", "-", "+", " ", "#", "0", "-0", "+0", "#0", "- +#0"};
  const char* widths[] = {"", "1", "6", "12", "17", "40"};
  const char* precisions[] = {"", ".", ".0", ".3", ".9", ".20"};
  const char* lengths[] = {"", "hh", "h", "l", "ll"};
  const CodePoint values[] = {0, 1, 7, 8, 0x41, 0x7F, 0x80, 0xFF, 0x100, 0x7FFF, 0x8000,
                              0xFFFF, 0x10000, 0x1F600, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  const FormatWidth format_widths[] = {WIDTH_UCHAR, WIDTH_UNSIGNED, WIDTH_ULONG};
  int compared = 0;
  for (const char* flags : flag_sets)
    for (const char* width : widths)
      for (const char* precision : precisions)
        for (const char* length : lengths)
          for (char letter : std::string("diouxXc")) {
            if (letter == 'c' && (*length || *precision)) continue;  // not integer conversions in C
            std::string text = std::string("<%") + flags + width + precision + length + letter + ">";
            Template t;
            ASSERT_TRUE(parse_template(text.c_str(), &t)) << text;
            for (FormatWidth fw : format_widths)
              for (CodePoint v : values) {
                // This is the same number template_number takes for each width.
                std::uint32_t n = fw == WIDTH_UCHAR ? v & 0xFF : fw == WIDTH_UNSIGNED ? v & 0xFFFF : v;
                char expected[128];
                bool is_signed = letter == 'd' || letter == 'i';
                std::string l = length;
                const char* f = text.c_str();
                int size = sizeof expected;
                int n_out;
                // Passing the type the length names makes snprintf read the argument as that
                // length expects. With l and ll the value goes as unsigned, which matches
                // lay_out_field taking it unsigned; with no length an unsigned goes to %d, which
                // reads it as int.
                if (l == "hh")
                  n_out = is_signed ? std::snprintf(expected, size, f, (signed char)n)
                                    : std::snprintf(expected, size, f, (unsigned char)n);
                else if (l == "h")
                  n_out = is_signed ? std::snprintf(expected, size, f, (short)n)
                                    : std::snprintf(expected, size, f, (unsigned short)n);
                else if (l == "l")
                  n_out = std::snprintf(expected, size, f, (unsigned long)n);
                else if (l == "ll")
                  n_out = std::snprintf(expected, size, f, (unsigned long long)n);
                else
                  n_out = std::snprintf(expected, size, f, (unsigned)n);
                // expected holds 128 bytes, more than the widest result here (40 wide, or 20 zeros
                // plus sign and digits), so n_out is the full length.
                ASSERT_EQ(written(t, fw, v), std::string(expected, n_out))
                    << text << " width " << fw << " value " << v;
                ++compared;
              }
          }
  EXPECT_GT(compared, 50000);
}

}  // namespace
