/*
 * Converts text between UTF-8, UTF-16 and three single-byte code pages, and changes letter case.
 * DecodeUtf8 is the one UTF-8 decoder: validation, length counting, UTF-16 conversion and the
 * reverse code-page mapping all walk their input with it. It turns any malformed sequence into the
 * replacement character and advances one byte. Encoding goes through AppendUtf8 or the in-place
 * PutUtf8, which the measure-then-write conversions use. HighByteToUnicode is the only code-page
 * lookup and serves both directions. Case changes beyond ASCII use a UTF-8 C locale created once
 * on first use.
 */
#include "TextCodec.h"

#include <array>
#include <clocale>
#include <locale.h>
#include <wctype.h>

namespace {

// Returned for every byte or sequence with no code point, and written in place of any value with
// no UTF-8 form.
constexpr char32_t kReplacement = 0xFFFD;

// Upper halves (0x80..0xFF) of the Windows code pages; 0 marks an unassigned byte.
constexpr std::array<char16_t, 128> kCp1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039,
    0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178, 0x00A0, 0x00A1, 0x00A2, 0x00A3,
    0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x00BA, 0x00BB,
    0x00BC, 0x00BD, 0x00BE, 0x00BF, 0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF, 0x00D0, 0x00D1, 0x00D2, 0x00D3,
    0x00D4, 0x00D5, 0x00D6, 0x00D7, 0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB,
    0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF};

constexpr std::array<char16_t, 128> kCp1251 = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039,
    0x040A, 0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0,      0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0x00A0, 0x040E, 0x045E, 0x0408,
    0x00A4, 0x0490, 0x00A6, 0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB,
    0x0458, 0x0405, 0x0455, 0x0457, 0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F, 0x0420, 0x0421, 0x0422, 0x0423,
    0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043B,
    0x043C, 0x043D, 0x043E, 0x043F, 0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F};

// Bytes below 0x80 are ASCII on every page. A table entry of 0 yields the replacement, and so does
// an unknown page.
char32_t HighByteToUnicode(unsigned char b, TCodePage page) {
    if (b < 0x80)
        return b;
    switch (page) {
    case TCodePage::Latin1:
        // Latin-1's upper half is the code points 0x80..0xFF, so the byte is its own value.
        return b;
    case TCodePage::Windows1252: {
        char16_t c = kCp1252[b - 0x80];
        return c ? c : kReplacement;
    }
    case TCodePage::Windows1251: {
        char16_t c = kCp1251[b - 0x80];
        return c ? c : kReplacement;
    }
    }
    return kReplacement;
}

// Made on the first call and kept for the process. It is null when neither spelling of the locale
// exists, and callers then leave non-ASCII case unchanged.
locale_t Utf8Locale() {
    static locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        if (!l)
            l = newlocale(LC_CTYPE_MASK, "C.utf8", locale_t(nullptr));
        return l;
    }();
    return loc;
}

} // namespace

// Decodes one sequence at pos, which must be below s.size(), and advances pos past it. Every fault
// returns the replacement and advances only one byte, so the next call starts again at the
// following byte.
char32_t DecodeUtf8(std::string_view s, size_t& pos) {
    auto at = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b0 = at(pos);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int extra;
    char32_t cp;
    char32_t min;
    // The lead byte's high bits give the count of continuation bytes. min is the smallest value
    // that needs this length, so C0 80, which decodes to 0, is rejected as overlong.
    if ((b0 & 0xE0) == 0xC0) {
        extra = 1, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        extra = 2, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        extra = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        ++pos;
        return kReplacement;
    }
    // At least extra bytes must follow pos: with two bytes left and a three-byte lead (extra 2), 2
    // <= 2 fails.
    if (s.size() - pos <= static_cast<size_t>(extra)) {
        ++pos;
        return kReplacement;
    }
    for (int i = 1; i <= extra; ++i) {
        unsigned char b = at(pos + i);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return kReplacement;
        }
        // Six payload bits per continuation byte: E2 82 AC gives 0x2 << 12 | 0x02 << 6 | 0x2C =
        // 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Also rejects leads F5..F7, whose values exceed the range (F5 alone gives 0x140000).
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacement;
    }
    pos += extra + 1;
    return cp;
}

// Surrogates and values beyond U+10FFFF are written as the replacement, so each appended piece is
// valid UTF-8.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacement;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsValidUtf8(std::string_view bytes) {
    size_t pos = 0;
    while (pos < bytes.size()) {
        // ASCII, the bulk of most texts, needs no decoding.
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        size_t before = pos;
        char32_t cp = DecodeUtf8(bytes, pos);
        // A replacement character present in the input decodes with three bytes consumed and
        // passes. Failures consume one byte, so only they return false.
        if (cp == kReplacement && !(pos - before == 3 && bytes.substr(before, 3) == "\xEF\xBF\xBD"))
            return false;
    }
    return true;
}

// Counts code points, with each malformed byte counted as one because DecodeUtf8 skips one byte
// per fault.
size_t Utf8Length(std::string_view s) {
    size_t n = 0, pos = 0;
    while (pos < s.size()) {
        DecodeUtf8(s, pos);
        ++n;
    }
    return n;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // No code point takes more UTF-16 units than UTF-8 bytes, so this reserve is enough.
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = DecodeUtf8(utf8, pos);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            // Surrogate pair: U+1F600 minus 0x10000 is 0xF600, giving 0xD800+0x3D = 0xD83D and
            // 0xDC00+0x200 = 0xDE00.
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

namespace {

// Writes the UTF-8 form of a code point (U+FFFD for one that has none) and returns the end.
char* PutUtf8(char* p, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        cp = kReplacement;
    if (cp < 0x80) {
        *p++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
        *p++ = static_cast<char>(0xC0 | (cp >> 6));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        *p++ = static_cast<char>(0xE0 | (cp >> 12));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        *p++ = static_cast<char>(0xF0 | (cp >> 18));
        *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        *p++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
    return p;
}

} // namespace

// Both conversions measure the result first and write it in place: tag texts are short, and
// a character at a time appended cost more than the whole rest of reading them.
std::string Utf16ToUtf8(std::u16string_view utf16) {
    // Uses the same cases as the writing pass below, so the writes fill the string exactly. A
    // valid pair takes four bytes, and everything else at or above 0x800 takes three.
    size_t length = 0;
    for (size_t i = 0; i < utf16.size(); ++i) {
        const char16_t u = utf16[i];
        if (u < 0x80) {
            length += 1;
        } else if (u < 0x800) {
            length += 2;
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() &&
                   utf16[i + 1] >= 0xDC00 && utf16[i + 1] <= 0xDFFF) {
            length += 4;
            ++i;
        } else {
            length += 3; // a lone surrogate becomes U+FFFD, three bytes too
        }
    }
    std::string out(length, '\0');
    char* p = out.data();
    for (size_t i = 0; i < utf16.size(); ++i) {
        char32_t u = utf16[i];
        if (u < 0x80) {
            *p++ = static_cast<char>(u);
            continue;
        }
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF) {
            // Reassembles the pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            u = 0x10000 + ((u - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = kReplacement;
        }
        p = PutUtf8(p, u);
    }
    return out;
}

// Measures first, like Utf16ToUtf8. Text with no byte at or above 0x80 is returned as a plain
// copy, without a second pass.
std::string SingleByteToUtf8(std::string_view bytes, TCodePage page) {
    size_t length = 0;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        const char32_t cp = b < 0x80 ? b : HighByteToUnicode(b, page);
        length += cp < 0x80 ? 1 : cp < 0x800 ? 2 : 3; // every byte maps inside the first plane
    }
    if (length == bytes.size()) // all ASCII
        return std::string(bytes);
    std::string out(length, '\0');
    char* p = out.data();
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        p = b < 0x80 ? (*p = c, p + 1) : PutUtf8(p, HighByteToUnicode(b, page));
    }
    return out;
}

// Writes fallback for each code point the page cannot show and for each malformed sequence. Each
// non-ASCII code point is found by scanning the page's 128 upper bytes, and the first match wins.
std::string Utf8ToSingleByte(std::string_view utf8, TCodePage page, char fallback) {
    std::string out;
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = DecodeUtf8(utf8, pos);
        if (cp < 0x80) {
            out += static_cast<char>(cp);
            continue;
        }
        // Unassigned bytes decode as U+FFFD; none of them is its encoding.
        if (cp == kReplacement) {
            out += fallback;
            continue;
        }
        char found = 0;
        bool ok = false;
        for (int b = 0x80; b <= 0xFF && !ok; ++b) {
            if (HighByteToUnicode(static_cast<unsigned char>(b), page) == cp) {
                found = static_cast<char>(b);
                ok = true;
            }
        }
        out += ok ? found : fallback;
    }
    return out;
}

// ASCII letters change directly. Others go through towlower_l in the UTF-8 locale, or stay as they
// are when that locale could not be made.
char32_t UnicodeToLower(char32_t cp) {
    if (cp < 0x80)
        return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    locale_t l = Utf8Locale();
    return l ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(cp), l)) : cp;
}

// Works like UnicodeToLower, in the other direction.
char32_t UnicodeToUpper(char32_t cp) {
    if (cp < 0x80)
        return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
    locale_t l = Utf8Locale();
    return l ? static_cast<char32_t>(towupper_l(static_cast<wint_t>(cp), l)) : cp;
}
