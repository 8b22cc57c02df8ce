/*
 * Serves two fixed lookup tables by row number: languages with their two-letter codes, and
 * countries with their television norm. The accessors go through one bounds-checked helper, so a
 * bad index gives a fallback value and not a read past the table. Callers ask for the count, then
 * walk from 0 to count - 1. The tables are constant, so the shared instances can be read from
 * several threads without locking.
 */
#include "OVDVDAuthor/OVDVDAuthor.h"

#include <iterator>

namespace {

// One row: the English name to show and the code to store. Row numbers are what callers pass, so a
// language inserted in the middle shifts those after it; one added before English would move it
// from row 29 to 30.
struct Language {
    const char* name;
    const char* code; // ISO 639-1
};

// Alphabetical, which puts English at row 29.
const Language kLanguages[] = {
    {"Abkhazian", "ab"}, {"Afar", "aa"}, {"Afrikaans", "af"}, {"Akan", "ak"}, {"Albanian", "sq"},
    {"Amharic", "am"}, {"Arabic", "ar"}, {"Armenian", "hy"}, {"Assamese", "as"}, {"Aymara", "ay"},
    {"Azerbaijani", "az"}, {"Bashkir", "ba"}, {"Basque", "eu"}, {"Belarusian", "be"}, {"Bengali", "bn"},
    {"Bihari", "bh"}, {"Bislama", "bi"}, {"Bosnian", "bs"}, {"Breton", "br"}, {"Bulgarian", "bg"},
    {"Burmese", "my"}, {"Catalan", "ca"}, {"Chinese", "zh"}, {"Corsican", "co"}, {"Croatian", "hr"},
    {"Czech", "cs"}, {"Danish", "da"}, {"Dutch", "nl"}, {"Dzongkha", "dz"}, {"English", "en"},
    {"Esperanto", "eo"}, {"Estonian", "et"}, {"Faroese", "fo"}, {"Fijian", "fj"}, {"Finnish", "fi"},
    {"French", "fr"}, {"Frisian", "fy"}, {"Galician", "gl"}, {"Georgian", "ka"}, {"German", "de"},
    {"Greek", "el"}, {"Greenlandic", "kl"}, {"Guarani", "gn"}, {"Gujarati", "gu"}, {"Hausa", "ha"},
    {"Hebrew", "he"}, {"Hindi", "hi"}, {"Hungarian", "hu"}, {"Icelandic", "is"}, {"Indonesian", "id"},
    {"Irish", "ga"}, {"Italian", "it"}, {"Japanese", "ja"}, {"Javanese", "jv"}, {"Kannada", "kn"},
    {"Kashmiri", "ks"}, {"Kazakh", "kk"}, {"Khmer", "km"}, {"Korean", "ko"}, {"Kurdish", "ku"},
    {"Lao", "lo"}, {"Latin", "la"}, {"Latvian", "lv"}, {"Lithuanian", "lt"}, {"Macedonian", "mk"},
    {"Malagasy", "mg"}, {"Malay", "ms"}, {"Malayalam", "ml"}, {"Maltese", "mt"}, {"Maori", "mi"},
    {"Marathi", "mr"}, {"Mongolian", "mn"}, {"Nepali", "ne"}, {"Norwegian", "no"}, {"Persian", "fa"},
    {"Polish", "pl"}, {"Portuguese", "pt"}, {"Punjabi", "pa"}, {"Romanian", "ro"}, {"Russian", "ru"},
    {"Samoan", "sm"}, {"Serbian", "sr"}, {"Slovak", "sk"}, {"Slovenian", "sl"}, {"Somali", "so"},
    {"Spanish", "es"}, {"Swahili", "sw"}, {"Swedish", "sv"}, {"Tagalog", "tl"}, {"Tamil", "ta"},
    {"Telugu", "te"}, {"Thai", "th"}, {"Tibetan", "bo"}, {"Turkish", "tr"}, {"Ukrainian", "uk"},
    {"Urdu", "ur"}, {"Uzbek", "uz"}, {"Vietnamese", "vi"}, {"Welsh", "cy"}, {"Xhosa", "xh"},
    {"Yiddish", "yi"}, {"Yoruba", "yo"}, {"Zulu", "zu"},
};

// One row: a country and the norm offered for it. Row 15, France, shows the SECAM rule at work: it
// is listed as PAL.
struct Country {
    const char* name;
    OVNorm norm;
};

// SECAM countries take PAL, as DVDs sold there do.
const Country kCountries[] = {
    {"Argentina", OV_NORM_PAL}, {"Australia", OV_NORM_PAL}, {"Austria", OV_NORM_PAL},
    {"Belgium", OV_NORM_PAL}, {"Bolivia", OV_NORM_NTSC}, {"Brazil", OV_NORM_NTSC},
    {"Canada", OV_NORM_NTSC}, {"Chile", OV_NORM_NTSC}, {"China", OV_NORM_PAL},
    {"Colombia", OV_NORM_NTSC}, {"Czech Republic", OV_NORM_PAL}, {"Denmark", OV_NORM_PAL},
    {"Ecuador", OV_NORM_NTSC}, {"Egypt", OV_NORM_PAL}, {"Finland", OV_NORM_PAL},
    {"France", OV_NORM_PAL}, {"Germany", OV_NORM_PAL}, {"Greece", OV_NORM_PAL},
    {"Hong Kong", OV_NORM_PAL}, {"Hungary", OV_NORM_PAL}, {"India", OV_NORM_PAL},
    {"Indonesia", OV_NORM_PAL}, {"Ireland", OV_NORM_PAL}, {"Israel", OV_NORM_PAL},
    {"Italy", OV_NORM_PAL}, {"Japan", OV_NORM_NTSC}, {"Korea", OV_NORM_NTSC},
    {"Malaysia", OV_NORM_PAL}, {"Mexico", OV_NORM_NTSC}, {"Netherlands", OV_NORM_PAL},
    {"New Zealand", OV_NORM_PAL}, {"Norway", OV_NORM_PAL}, {"Pakistan", OV_NORM_PAL},
    {"Peru", OV_NORM_NTSC}, {"Philippines", OV_NORM_NTSC}, {"Poland", OV_NORM_PAL},
    {"Portugal", OV_NORM_PAL}, {"Russia", OV_NORM_PAL}, {"Saudi Arabia", OV_NORM_PAL},
    {"Singapore", OV_NORM_PAL}, {"South Africa", OV_NORM_PAL}, {"Spain", OV_NORM_PAL},
    {"Sweden", OV_NORM_PAL}, {"Switzerland", OV_NORM_PAL}, {"Taiwan", OV_NORM_NTSC},
    {"Thailand", OV_NORM_PAL}, {"Turkey", OV_NORM_PAL}, {"Ukraine", OV_NORM_PAL},
    {"United Arab Emirates", OV_NORM_PAL}, {"United Kingdom", OV_NORM_PAL},
    {"United States", OV_NORM_NTSC}, {"Venezuela", OV_NORM_NTSC},
};

// The array is taken by reference so that N follows from the table itself; adding a row needs no
// change here. Returns null for an index below 0 or at N and above. The sign is tested before the
// cast, since a negative int would otherwise turn into a large unsigned number.
template <typename T, size_t N>
const T* row(const T (&table)[N], int index)
{
    return (index >= 0 && static_cast<size_t>(index) < N) ? &table[index] : nullptr;
}

} // namespace

COVDVDLanguage* COVDVDLanguage::GetInstance()
{
    static COVDVDLanguage instance;
    return &instance;
}

// Taken from the table at compile time, so it can't drift from the rows. The highest valid index
// is one less.
int COVDVDLanguage::getLanguageCount() const
{
    return static_cast<int>(std::size(kLanguages));
}

// Points to a string literal: it stays valid for the whole program and must not be freed. Null
// means the index is out of range.
const char* COVDVDLanguage::getLanguageName(int index) const
{
    const Language* l = row(kLanguages, index);
    return l ? l->name : nullptr;
}

// Uses the same index as getLanguageName, so 29 gives "English" there and "en" here. Null when out
// of range, so test it before building a std::string from it.
const char* COVDVDLanguage::getLanguageCode(int index) const
{
    const Language* l = row(kLanguages, index);
    return l ? l->code : nullptr;
}

COVDVDTVStandard* COVDVDTVStandard::GetInstance()
{
    static COVDVDTVStandard instance;
    return &instance;
}

int COVDVDTVStandard::getTVStandardCount() const
{
    return static_cast<int>(std::size(kCountries));
}

const char* COVDVDTVStandard::getTVStandardCountry(int index) const
{
    const Country* c = row(kCountries, index);
    return c ? c->name : nullptr;
}

// Out of range gives NTSC, which can't be told apart from a real NTSC row. A caller unsure of its
// index should compare it with getTVStandardCount or see whether getTVStandardCountry returns
// null.
OVNorm COVDVDTVStandard::getTVStandardNorm(int index) const
{
    const Country* c = row(kCountries, index);
    return c ? c->norm : OV_NORM_NTSC;
}
