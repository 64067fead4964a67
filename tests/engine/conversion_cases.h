// Whole-conversion cases: input bytes, the links option, and the body the
// program must write for them. Expected values are typed from the rules of
// the conversion, never derived from the engine's own tables.
#pragma once

#include <ostream>
#include <string_view>
#include <vector>

namespace detagger::testing {

// One row of the table. The views point at string literals, which live as long as the program, so
// cases can be copied freely without owning their bytes.
struct ConversionCase {
    // Printed by PrintTo. Names keep to lower and upper case letters, digits and underscores, the
    // characters GoogleTest accepts in a parameter's name.
    std::string_view name;
    // A row with a NUL byte needs the sv suffix: a plain literal is measured up to its first NUL,
    // so a, NUL, b would shrink to one byte.
    std::string_view input;
    // Decides whether quotes inside a tag count. With links, a title of "x>y" followed by z gives
    // the note [ x>y ] and then z; without them the tag ends at its first ">", which leaves y">z
    // as text.
    bool includeLinks;
    // Bytes in the output's own encoding, so an e acute is the single byte E9. Some literals are
    // split in two because a hexadecimal escape takes in every hexadecimal digit after it: F1
    // followed directly by the letter b would be read as one number.
    std::string_view expected;
};

// Namespace constants declared constexpr have internal linkage, so each source file that includes
// this header gets its own pair without a clash at link time.
constexpr bool kLinks = true;
constexpr bool kNoLinks = false;

// Keeps test names readable: GoogleTest would otherwise dump the bytes.
inline void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

// The table is built on the first call and shared from then on. Being inline, the function has one
// static vector for the whole program, however many files include it.
inline const std::vector<ConversionCase>& conversionCases() {
    using namespace std::literals;
    // The rows cut off at the end of input show when each byte is written. After an ampersand, e
    // alone gives nothing and ea already gives E9; the rest of the name is then swallowed up to
    // the semicolon. The closing " ]" of a note waits for the byte after the quote, so input
    // ending on that quote lacks it. In a numeric reference any other character ends one code and
    // the next may follow: 065x066 gives 65 and 66, A and B.
    static const std::vector<ConversionCase> cases = {
        // The worked example: tags vanish, the entity becomes one byte, the
        // link target becomes a note directly before the link text.
        {"worked_example_links", "<p>Caf&eacute; <a href=\"menu.htm\">Menu</a>", kLinks, "Caf\xE9 [ menu.htm ]Menu"},
        {"worked_example_no_links", "<p>Caf&eacute; <a href=\"menu.htm\">Menu</a>", kNoLinks, "Caf\xE9 Menu"},

        // Text state.
        {"empty_input", "", kLinks, ""},
        {"plain_bytes_copied", "a\r\nb\nc\td \x80\xE9\xFF"sv, kNoLinks, "a\r\nb\nc\td \x80\xE9\xFF"sv},
        {"nul_byte_copied", "a\0b"sv, kLinks, "a\0b"sv},
        {"gt_and_semicolon_are_text", "a>b;c", kLinks, "a>b;c"},
        {"quotes_outside_tags_are_text", "say \"hi\"", kLinks, "say \"hi\""},

        // Tag state (links omitted).
        {"tag_dropped", "a<b>c", kNoLinks, "ac"},
        {"tag_with_attributes_dropped", "a<b class=x id=\"y\">c", kNoLinks, "ac"},
        {"empty_tag_dropped", "a<>b", kNoLinks, "ab"},
        {"tag_ends_at_gt_inside_quotes", "<a title=\"x>y\">z", kNoLinks, "y\">z"},
        {"no_links_writes_no_note", "<a href=\"x\">y", kNoLinks, "y"},
        {"comment_ends_at_first_gt", "<!-- a > b -->c", kNoLinks, " b -->c"},
        {"tag_open_to_end_no_links", "a<b \"x\" c", kNoLinks, "a"},

        // Link and quoted states (links included).
        {"link_state_drops_unquoted", "<a href=x id='y'>z", kLinks, "z"},
        {"note_keeps_gt_inside_quotes", "<a title=\"x>y\">z", kLinks, "[ x>y ]z"},
        {"anchor_note_then_text", "<a href=\"next.htm\">Next</a>", kLinks, "[ next.htm ]Next"},
        {"two_values_two_notes", "<img src=\"p.gif\" alt=\"x\">", kLinks, "[ p.gif ][ x ]"},
        {"adjacent_quotes_two_notes", "<a b=\"x\"\"y\">", kLinks, "[ x ][ y ]"},
        {"empty_value", "<a b=\"\">", kLinks, "[  ]"},
        {"value_copied_verbatim", "<a t=\"1<2&amp;\r\n3\">", kLinks, "[ 1<2&amp;\r\n3 ]"},
        {"comment_ends_at_first_gt_links", "<!-- a > b -->c", kLinks, " b -->c"},
        {"apostrophe_is_ordinary", "<a href='x.htm'>y", kLinks, "y"},
        {"tag_open_to_end_keeps_whole_notes", "a<b \"x\" \"y", kLinks, "a[ x ][ y"},

        // End of input in every state.
        {"end_in_tag", "abc<br", kNoLinks, "abc"},
        {"end_in_link_state", "abc<br", kLinks, "abc"},
        {"end_in_quoted_value", "a<b c=\"xyz", kLinks, "a[ xyz"},
        {"end_right_after_closing_quote", "a<b c=\"xy\"", kLinks, "a[ xy"},
        {"end_after_lone_lt", "a<", kLinks, "a"},
        {"end_after_ampersand", "a&", kLinks, "a"},
        {"end_while_selecting_group", "a& x", kLinks, "a"},
        {"end_after_hash", "a&#", kLinks, "a"},
        {"end_after_single_lead", "a&n", kLinks, "a"},
        {"end_after_two_letter_lead", "a&e", kLinks, "a"},
        {"end_after_single_lead_and_one_more", "a&nb", kLinks, "a\xF1"},
        {"end_after_second_letter", "a&ea", kLinks, "a\xE9"},
        {"end_in_tail", "a&amp", kLinks, "a&"},
        {"end_after_hex_marker", "a&#x", kLinks, "a"},
        {"end_in_decimal_digits", "a&#65", kLinks, "aA"},
        {"end_in_hex_digits", "a&#x41", kLinks, "aA"},
        {"end_after_code_terminator", "a&#65 ", kLinks, "aA"},

        // Entities known by their first letters.
        {"nbsp_is_n_tilde", "a&nbsp;b", kLinks, "a\xF1" "b"},
        {"amp", "&amp;", kLinks, "&"},
        {"Amp", "&Amp;", kLinks, "&"},
        {"AMP_writes_nothing", "x&AMP;y", kLinks, "xy"},
        {"copy_and_Copy", "&copy;&Copy;", kLinks, "\xA9\xA9"},
        {"COPY_writes_nothing", "x&COPY;y", kLinks, "xy"},
        {"ETH_but_not_Eth", "&ETH;&Eth;", kLinks, "\xD0"},
        {"reg_and_deg_are_e_grave", "&reg;&deg;", kLinks, "\xE8\xE8"},
        {"pound_is_o_umlaut", "&pound;", kLinks, "\xF6"},
        {"laquo_is_lt", "&laquo;", kLinks, "<"},
        {"raquo_cent_mdash_write_nothing", "x&raquo;&cent;&mdash;y", kLinks, "xy"},
        {"times_is_thorn", "&times;", kLinks, "\xFE"},
        {"shy_sect_sup2_are_sharp_s", "&shy;&sect;&sup2;", kLinks, "\xDF\xDF\xDF"},
        {"bare_ampersand_swallows_to_semicolon", "Tom & Jerry; end", kLinks, "Tom  end"},
        {"bare_ampersand_without_semicolon_swallows_rest", "a & b <i>c</i>", kLinks, "a "},
        {"second_ampersand_is_lead", "&&x;y", kLinks, "&y"},
        {"semicolon_as_second_letter", "&e;x;y", kLinks, "y"},
        {"markup_consumed_while_selecting", "x&<b>y</b>;z", kLinks, "x\xFDz"},
        {"unterminated_entity_eats_rest", "&eacute and more <b>text</b>", kLinks, "\xE9"},
        {"entity_in_text_no_links", "<p>&lt;b&gt;", kNoLinks, "<b>"},

        // Numeric references: one code at a time, decimal or x-hexadecimal.
        {"decimal_three_digits", "&#233;&#065;&#160;", kLinks, "\xE9" "A\xA0"},
        {"codes_joined_by_other_terminator", "&#065x066;", kLinks, "AB"},
        {"codes_joined_by_blank", "&#65 66;", kLinks, "AB"},
        {"short_decimal", "&#39;", kLinks, "'"},
        {"hex_lower_and_upper_marker", "&#x27;&#X41;&#xe9;&#xE9;", kLinks, "'A\xE9\xE9"},
        {"zero_is_nul_byte", "&#0;", kLinks, "\0"sv},
        {"windows_1252_row", "&#8212;&#8364;&#8217;&#376;&#x152;", kLinks, "\x97\x80\x92\x9F\x8C"},
        {"other_character_is_question_mark", "&#1234;&#x10FFFF;", kLinks, "??"},
        {"surrogate_writes_nothing", "x&#55296;&#xDFFF;y", kLinks, "xy"},
        {"past_last_code_point_writes_nothing", "x&#1114112;y", kLinks, "xy"},
        {"many_digits_saturate", "x&#99999999999999999999999999;y", kLinks, "xy"},
        {"many_leading_zeros", "&#0000000000000000065;", kLinks, "A"},
        {"no_digits_writes_nothing", "x&#;&#x;&#abc;y", kLinks, "xy"},
        {"numeric_consumes_markup", "&#65<b>;c", kLinks, "Ac"},
    };
    // Callers get a reference to the one table, valid until the program's static objects are
    // destroyed, so they may keep it without a copy.
    return cases;
}

}  // namespace detagger::testing
