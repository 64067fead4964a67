// The fitting rules every front end shares, with a measure of 7 units a
// character: what each toolkit draws follows from these and its own font.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "fitting.h"
#include "window_texts.h"

namespace ui {
namespace {

// 7 units a character, whatever its bytes.
double sevenEach(std::string_view text) {
    // Counts characters in UTF-8 text, not bytes, so a limit of 210 units means 30 characters in
    // any script.
    double characters = 0;
    for (const char c : text) {
        // A continuation byte has 10 as its top bits and adds nothing, so a character counts once,
        // at its first byte: the ellipsis, bytes E2 80 A6, measures 7, and so does a four-byte
        // emoji.
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return 7 * characters;
}

TEST(Fitting, APathKeepsItsFileNameAndNeverPartsACharacter) {
    const struct {
        const char* name;
        std::string path;
        std::string shown;
    } cases[] = {
        {"fits: whole", "/home/u1/index.htm", "/home/u1/index.htm"},
        {"folders give way to the name", "/home/u1/Documents/Website/2024/products/index.htm",
         "/home/u1/Documents/\u2026/index.htm"},
        {"Windows separators", "C:\\Users\\u1\\Documents\\Website\\2024\\index.htm",
         "C:\\Users\\u1\\Documen\u2026\\index.htm"},
        {"a name too long: the start and the extension", "/home/u1/" + std::string(40, 'n') + ".htm",
         "/home/u1/nnnnnn\u2026nnnnnnnnnn.htm"},
        {"no folder: the name is cut in the middle", std::string(20, 'n') + std::string(20, 'm'),
         std::string(15, 'n') + "\u2026" + std::string(14, 'm')},
        {"a character of four bytes stays whole",
         "/home/u/\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
         "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600/x.htm",
         "/home/u/\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600"
         "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600\u2026/x.htm"},
    };
    for (const auto& c : cases) {
        // Each row that is shortened comes out at exactly 30 characters. In the second row the 19
        // of "/home/u1/Documents/", the ellipsis and the 10 of "/index.htm" add up to that, so one
        // more character kept would be too wide.
        EXPECT_EQ(shortenedPath(c.path, 210, sevenEach), c.shown) << c.name;
    }
}

// A caption fits when it takes at most 3 lines of 30 characters, access-key
// markers left out, and no word is wider than a line.
bool threeLinesOfThirty(const std::string& marked) {
    std::string shown;
    for (std::size_t i = 0; i < marked.size(); ++i) {
        // The marker goes and the character after it stays, whatever it is: "&Convert" is measured
        // as "Convert" and "R&&D" as "R&D". An ampersand at the very end marks nothing and is
        // kept.
        if (marked[i] == '&' && i + 1 < marked.size()) {
            ++i;
        }
        shown += marked[i];
    }
    int lines = 1;
    double line = 0;
    std::size_t start = 0;
    // The last word sets start to size + 1, which ends the loop. An empty text still passes once,
    // as one word of no width.
    while (start <= shown.size()) {
        std::size_t end = shown.find(' ', start);
        if (end == std::string::npos) {
            end = shown.size();
        }
        const double word = sevenEach(std::string_view(shown).substr(start, end - start));
        if (word > 210) {
            return false;
        }
        // The space costs 7 when a word joins a line already begun: words of 20 and 9 characters
        // make 140 + 7 + 63 = 210 and share a line, while 20 and 10 make 217 and wrap.
        if (line > 0 && line + 7 + word > 210) {
            ++lines;
            line = word;
        } else {
            line += (line > 0 ? 7 : 0) + word;
        }
        start = end + 1;
    }
    return lines <= 3;
}

TEST(Fitting, TheConvertCaptionShortensBothPathsAlikeAndKeepsItsAccessKey) {
    const std::string in = "/home/u1/Documents/" + std::string(60, 'a') + "/R&D.htm";
    const std::string out = "/home/u1/Documents/" + std::string(60, 'b') + "/products.txt";
    const std::string whole = convertCaption(in, out);
    const std::string shown = fittedCaption(whole, {in, out}, 210 * 3, sevenEach, threeLinesOfThirty);
    EXPECT_TRUE(threeLinesOfThirty(shown)) << shown;
    EXPECT_EQ(shown.rfind("&Convert /home/u1/", 0), 0u) << shown;
    // The ampersand in the file name must still be doubled after the path was shortened, or it
    // would turn into an access-key marker.
    EXPECT_NE(shown.find("\u2026/R&&D.htm to /home/u1/"), std::string::npos) << shown;
    EXPECT_NE(shown.find("\u2026/products.txt"), std::string::npos) << shown;
    // The last match starts exactly 12 characters before the end, so nothing follows the output's
    // name.
    EXPECT_EQ(shown.size() - shown.rfind("products.txt"), std::string("products.txt").size()) << shown;

    const std::string fitting = convertCaption("/a/b.htm", "/a/b.txt");
    EXPECT_EQ(fittedCaption(fitting, {"/a/b.htm", "/a/b.txt"}, 630, sevenEach, threeLinesOfThirty), fitting);
}

// The help line's size: the window's where the text fits, else the largest
// half point below that fits, never under 6 points.
TEST(Fitting, TheHelpLineStepsDownByHalfPointsToSix) {
    const struct {
        const char* name;
        double fitsFrom;  // the largest size the text fits in
        double points;
    } cases[] = {
        {"fits in the window's font", 9, 8},
        {"fits half a point down", 7.5, 7.5},
        {"fits between two steps", 6.8, 6.5},
        {"fits only at the smallest", 6, 6},
        {"fits nowhere: the smallest, cut", 3, 6},
    };
    for (const auto& c : cases) {
        std::vector<double> tried;
        const double points = helpLinePoints(8, [&](double size) {
            tried.push_back(size);
            return size <= c.fitsFrom;
        });
        // Halves are exact in binary, so doubles can be compared for equality. In the third row 8,
        // 7.5 and 7 are too large and 6.5 is taken; in the last row 6 comes back although it does
        // not fit either.
        EXPECT_EQ(points, c.points) << c.name;
        EXPECT_EQ(tried.front(), 8) << c.name;
    }
}

}  // namespace
}  // namespace ui
