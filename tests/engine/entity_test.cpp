// Every lead letter and every second-letter entry, one row each, typed from
// the Windows-1252 code page: each entity stands inside running text.
#include <gtest/gtest.h>

#include <string>

#include "convert_in_memory.h"

namespace detagger::testing {
namespace {

struct EntityCase {
    std::string_view entity;  // the name between "&" and ";"
    std::string_view writes;
};

const EntityCase kEntities[] = {
    // Single-letter groups: the byte comes from the lead letter alone.
    {"&", "&"},      {"lt", "<"},     {"Lt", "<"},      {"gt", ">"},     {"GT", ">"},
    {"quot", "\""},  {"QUOT", "\""},  {"szlig", "\xDF"}, {"Sx", "\xDF"}, {"thorn", "\xFE"},
    {"THORN", "\xDE"}, {"yuml", "\xFD"}, {"Yacute", "\xDD"}, {"nbsp", "\xF1"}, {"Ntilde", "\xD1"},
    // a
    {"amp", "&"}, {"atilde", "\xE3"}, {"aelig", "\xE6"}, {"agrave", "\xE0"}, {"aacute", "\xE1"},
    {"acirc", "\xE2"}, {"auml", "\xE4"}, {"aring", "\xE5"}, {"ax", ""},
    // A: both E and e give the ligature.
    {"Amp", "&"}, {"Atilde", "\xC3"}, {"AElig", "\xC6"}, {"Aelig", "\xC6"}, {"Agrave", "\xC0"},
    {"Aacute", "\xC1"}, {"Acirc", "\xC2"}, {"Auml", "\xC4"}, {"Aring", "\xC5"}, {"AMP", ""},
    // o, O
    {"ograve", "\xF2"}, {"oacute", "\xF3"}, {"ocirc", "\xF4"}, {"ouml", "\xF6"}, {"oslash", "\xF8"},
    {"otilde", "\xF5"}, {"omega", ""},
    {"Ograve", "\xD2"}, {"Oacute", "\xD3"}, {"Ocirc", "\xD4"}, {"Ouml", "\xD6"}, {"Oslash", "\xD8"},
    {"Otilde", "\xD5"}, {"OElig", ""},
    // c, C: only a small c or o follows.
    {"ccedil", "\xE7"}, {"copy", "\xA9"}, {"cent", ""},
    {"Ccedil", "\xC7"}, {"Copy", "\xA9"}, {"CCEDIL", ""}, {"COPY", ""},
    // e, E: eth is t after e, capital T after E.
    {"eth", "\xF0"}, {"egrave", "\xE8"}, {"eacute", "\xE9"}, {"ecirc", "\xEA"}, {"euml", "\xEB"},
    {"euro", "\xEB"},
    {"ETH", "\xD0"}, {"Egrave", "\xC8"}, {"Eacute", "\xC9"}, {"Ecirc", "\xCA"}, {"Euml", "\xCB"},
    {"Eth", ""},
    // u, U, i, I
    {"ugrave", "\xF9"}, {"uacute", "\xFA"}, {"ucirc", "\xFB"}, {"uuml", "\xFC"}, {"uarr", "\xFA"},
    {"Ugrave", "\xD9"}, {"Uacute", "\xDA"}, {"Ucirc", "\xDB"}, {"Uuml", "\xDC"}, {"UUML", ""},
    {"igrave", "\xEC"}, {"iacute", "\xED"}, {"icirc", "\xEE"}, {"iuml", "\xEF"}, {"iexcl", ""},
    {"Igrave", "\xCC"}, {"Iacute", "\xCD"}, {"Icirc", "\xCE"}, {"Iuml", "\xCF"}, {"IUML", ""},
    // Names whose first letter leads no group: the first letter that does counts.
    {"reg", "\xE8"}, {"deg", "\xE8"}, {"pound", "\xF6"}, {"laquo", "<"}, {"raquo", ""},
    {"mdash", ""}, {"times", "\xFE"}, {"shy", "\xDF"}, {"sect", "\xDF"}, {"sup2", "\xDF"},
};

TEST(EntityDecoding, EveryGroupAndEntryWritesItsByte) {
    for (const EntityCase& c : kEntities) {
        std::string input = "[&";
        input.append(c.entity).append(";]");
        std::string expected = "[";
        expected.append(c.writes).append("]");
        for (const Engine& engine : {kProduct, kReference}) {
            EXPECT_EQ(convertBody(input, true, engine), expected) << "&" << c.entity << "; on the " << engine.name();
        }
    }
}

}  // namespace
}  // namespace detagger::testing
