#include "Locales.h"

#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/uloc.h>
#include <unicode/unum.h>
#include <unicode/ustring.h>
#include <unicode/uvernum.h>

#include <cstdlib>
#include <dlfcn.h>
#include <initializer_list>
#include <map>
#include <memory>

namespace {

// The Unicode library is loaded the first time a collation, a code page or the user's
// locale is asked for, not when the program starts: most runs (a folder of tags read, a
// card read) never ask, and loading it cost every process several milliseconds.
#define BV_ICU_NAME_TEXT(name) #name
#define BV_ICU_NAME(name) BV_ICU_NAME_TEXT(name)
#define BV_ICU_FUNCTIONS(X)                                                                        \
    X(ucol_open)                                                                                   \
    X(ucol_close)                                                                                  \
    X(ucol_setStrength)                                                                            \
    X(ucol_strcoll)                                                                                \
    X(uloc_getLocaleForLCID)                                                                       \
    X(uloc_getLCID)                                                                                \
    X(ucnv_open)                                                                                   \
    X(ucnv_close)                                                                                  \
    X(ucnv_toUChars)                                                                               \
    X(ucnv_fromUChars)                                                                             \
    X(ucnv_setSubstChars)                                                                          \
    X(unum_open)                                                                                   \
    X(unum_close)                                                                                  \
    X(unum_getSymbol)                                                                              \
    X(u_strToUTF8)

struct TIcu {
#define BV_ICU_MEMBER(name) decltype(&::name) name = nullptr;
    BV_ICU_FUNCTIONS(BV_ICU_MEMBER)
#undef BV_ICU_MEMBER
};

// The library's functions, or null when it cannot be loaded: collation then orders
// nothing, code pages convert nothing, and the user's locale is US English.
const TIcu* Icu() {
    static const std::unique_ptr<TIcu> icu = []() -> std::unique_ptr<TIcu> {
        const int flags = RTLD_NOW | RTLD_LOCAL;
        void* common = ::dlopen("libicuuc.so." BV_ICU_NAME(U_ICU_VERSION_MAJOR_NUM), flags);
        void* i18n = ::dlopen("libicui18n.so." BV_ICU_NAME(U_ICU_VERSION_MAJOR_NUM), flags);
        if (!common || !i18n)
            return nullptr;
        auto loaded = std::make_unique<TIcu>();
        bool complete = true;
        // Each name as the headers rename it for the library's version.
#define BV_ICU_LOAD(name)                                                                          \
    {                                                                                              \
        void* f = ::dlsym(common, BV_ICU_NAME(name));                                              \
        if (!f)                                                                                    \
            f = ::dlsym(i18n, BV_ICU_NAME(name));                                                  \
        loaded->name = reinterpret_cast<decltype(&::name)>(f);                                     \
        complete = complete && f != nullptr;                                                       \
    }
        BV_ICU_FUNCTIONS(BV_ICU_LOAD)
#undef BV_ICU_LOAD
        // Left loaded for the rest of the run, as a linked library would be.
        return complete ? std::move(loaded) : nullptr;
    }();
    return icu.get();
}

uint32_t ResolveLocale(uint32_t lcid) {
    if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == 0)
        return GetUserDefaultLCID();
    return lcid;
}

struct TCollatorClose {
    void operator()(UCollator* c) const {
        if (c)
            Icu()->ucol_close(c);
    }
};

// A collator is used by one thread at a time, so each thread keeps its own.
UCollator* CollatorFor(uint32_t lcid, bool ignoreCase) {
    thread_local std::map<uint64_t, std::unique_ptr<UCollator, TCollatorClose>> collators;
    const uint64_t key = (uint64_t(lcid) << 1) | (ignoreCase ? 1 : 0);
    auto it = collators.find(key);
    if (it != collators.end())
        return it->second.get();
    const TIcu* icu = Icu();
    if (!icu)
        return nullptr;
    char name[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    icu->uloc_getLocaleForLCID(lcid, name, sizeof name, &status);
    UCollator* collator = nullptr;
    if (U_SUCCESS(status) && name[0]) {
        status = U_ZERO_ERROR;
        collator = icu->ucol_open(name, &status);
        if (U_FAILURE(status)) {
            if (collator)
                icu->ucol_close(collator);
            collator = nullptr;
        } else if (ignoreCase) {
            icu->ucol_setStrength(collator, UCOL_SECONDARY);
        }
    }
    return collators.emplace(key, collator).first->second.get();
}

struct TConverterClose {
    void operator()(UConverter* c) const {
        if (c)
            Icu()->ucnv_close(c);
    }
};

std::unique_ptr<UConverter, TConverterClose> ConverterFor(unsigned codePage) {
    const TIcu* icu = Icu();
    if (!icu)
        return nullptr;
    const std::string name = "windows-" + std::to_string(codePage);
    UErrorCode status = U_ZERO_ERROR;
    UConverter* c = icu->ucnv_open(name.c_str(), &status);
    if (U_FAILURE(status)) {
        if (c)
            icu->ucnv_close(c);
        c = nullptr;
    }
    return std::unique_ptr<UConverter, TConverterClose>(c);
}

} // namespace

namespace {

// The locale the environment names for one category: the first of the variables set, as
// the C library decides (LC_ALL before the category's own variable before LANG).
uint32_t LcidOfEnvironment(std::initializer_list<const char*> variables) {
    std::string name;
    for (const char* var : variables)
        if (const char* v = std::getenv(var); v && *v) {
            name = v;
            break;
        }
    name = name.substr(0, name.find_first_of(".@"));
    const TIcu* icu = name.empty() || name == "C" || name == "POSIX" ? nullptr : Icu();
    const uint32_t id = icu ? icu->uloc_getLCID(name.c_str()) : 0;
    return id ? id : uint32_t(0x0409);
}

} // namespace

uint32_t GetUserDefaultLCID() {
    static const uint32_t lcid = LcidOfEnvironment({"LC_ALL", "LC_COLLATE", "LANG"});
    return lcid;
}

uint32_t GetUserNumberLCID() {
    return LcidOfEnvironment({"LC_ALL", "LC_NUMERIC", "LANG"});
}

std::string GetLocaleThousandSeparator(uint32_t lcid) {
    // How numbers are written is LC_NUMERIC's, not the collation's.
    const uint32_t resolved =
        lcid == LOCALE_USER_DEFAULT || lcid == 0 ? GetUserNumberLCID() : ResolveLocale(lcid);
    // US English, which is also what an environment that names no locale gets, groups with a
    // comma: the program's start need not load the library for it.
    if (resolved == 0x0409)
        return ",";
    const TIcu* icu = Icu();
    if (!icu)
        return ",";
    char name[ULOC_FULLNAME_CAPACITY] = {};
    UErrorCode status = U_ZERO_ERROR;
    icu->uloc_getLocaleForLCID(resolved, name, sizeof name, &status);
    if (U_FAILURE(status) || !name[0])
        return ",";
    status = U_ZERO_ERROR;
    UNumberFormat* format = icu->unum_open(UNUM_DECIMAL, nullptr, 0, name, nullptr, &status);
    if (U_FAILURE(status)) {
        icu->unum_close(format);
        return ",";
    }
    UChar symbol[16] = {};
    const int32_t length =
        icu->unum_getSymbol(format, UNUM_GROUPING_SEPARATOR_SYMBOL, symbol, 16, &status);
    icu->unum_close(format);
    char utf8[64] = {};
    int32_t utf8Length = 0;
    if (U_FAILURE(status) || length <= 0)
        return ",";
    icu->u_strToUTF8(utf8, sizeof utf8, &utf8Length, symbol, length, &status);
    if (U_FAILURE(status) || utf8Length <= 0)
        return ",";
    return std::string(utf8, static_cast<size_t>(utf8Length));
}

unsigned GetACP() {
    return CP_UTF8;
}

unsigned LocaleDefaultAnsiCodePage(uint32_t lcid) {
    if (lcid == LOCALE_USER_DEFAULT || lcid == LOCALE_SYSTEM_DEFAULT || lcid == 0 ||
        lcid == GetUserDefaultLCID())
        return GetACP();
    const unsigned language = lcid & 0x3FF;
    switch (language) {
    case 0x04: // Chinese: simplified in the PRC and Singapore, else traditional
        return lcid == 0x0804 || lcid == 0x1004 ? 936 : 950;
    case 0x1A: // Croatian, Serbian and Bosnian: Latin or Cyrillic by sublanguage
        return lcid == 0x0C1A || lcid == 0x1C1A || lcid == 0x201A ? 1251 : 1250;
    case 0x2C: // Azeri
    case 0x43: // Uzbek
        return (lcid >> 10) == 2 ? 1251 : 1254;
    default:
        break;
    }
    static const std::map<unsigned, unsigned> pages = {
        // Central European
        {0x05, 1250},
        {0x0E, 1250},
        {0x15, 1250},
        {0x18, 1250},
        {0x1B, 1250},
        {0x1C, 1250},
        {0x24, 1250},
        // Cyrillic
        {0x02, 1251},
        {0x19, 1251},
        {0x22, 1251},
        {0x23, 1251},
        {0x2F, 1251},
        {0x3F, 1251},
        {0x40, 1251},
        {0x44, 1251},
        {0x50, 1251},
        {0x6D, 1251},
        {0x28, 1251},
        // Western European and the other Latin-script languages
        {0x03, 1252},
        {0x06, 1252},
        {0x07, 1252},
        {0x09, 1252},
        {0x0A, 1252},
        {0x0B, 1252},
        {0x0C, 1252},
        {0x0F, 1252},
        {0x10, 1252},
        {0x13, 1252},
        {0x14, 1252},
        {0x16, 1252},
        {0x1D, 1252},
        {0x21, 1252},
        {0x2D, 1252},
        {0x36, 1252},
        {0x38, 1252},
        {0x3E, 1252},
        {0x41, 1252},
        {0x56, 1252},
        {0x62, 1252},
        {0x6E, 1252},
        {0x3C, 1252},
        {0x52, 1252},
        // Greek, Turkish, Hebrew, Arabic script, Baltic, Vietnamese, Thai
        {0x08, 1253},
        {0x1F, 1254},
        {0x0D, 1255},
        {0x01, 1256},
        {0x20, 1256},
        {0x29, 1256},
        {0x25, 1257},
        {0x26, 1257},
        {0x27, 1257},
        {0x2A, 1258},
        {0x1E, 874},
        // Japanese, Korean
        {0x11, 932},
        {0x12, 949}};
    const auto it = pages.find(language);
    return it == pages.end() ? 0 : it->second;
}

int CompareStringW(uint32_t locale, uint32_t flags, std::u16string_view a, std::u16string_view b) {
    UCollator* collator = CollatorFor(ResolveLocale(locale), (flags & NORM_IGNORECASE) != 0);
    if (!collator)
        return 0;
    switch (
        Icu()->ucol_strcoll(collator, a.data(), int32_t(a.size()), b.data(), int32_t(b.size()))) {
    case UCOL_LESS:
        return 1;
    case UCOL_EQUAL:
        return 2;
    default:
        return 3;
    }
}

bool CodePageToUtf16(std::string_view bytes, unsigned codePage, std::u16string& out) {
    auto converter = ConverterFor(codePage);
    if (!converter)
        return false;
    out.assign(bytes.size() * 2 + 1, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = Icu()->ucnv_toUChars(converter.get(), out.data(), int32_t(out.size()),
                                           bytes.data(), int32_t(bytes.size()), &status);
    if (U_FAILURE(status))
        return false;
    out.resize(size_t(n));
    return true;
}

bool Utf16ToCodePage(std::u16string_view text, unsigned codePage, std::string& out) {
    auto converter = ConverterFor(codePage);
    if (!converter)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    Icu()->ucnv_setSubstChars(converter.get(), "?", 1, &status);
    status = U_ZERO_ERROR;
    out.assign(text.size() * 4 + 1, '\0');
    const int32_t n = Icu()->ucnv_fromUChars(converter.get(), out.data(), int32_t(out.size()),
                                             text.data(), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return false;
    out.resize(size_t(n));
    return true;
}
