#include "storage/CaseFolding.h"

#include <gtest/gtest.h>

#include "fakes/TempFolder.h"
#include "storage/IniFile32.h"
#include "storage/IniText.h"

namespace {

// Pairs of texts that are the same letters in other case, and pairs that only look alike.
TEST(StorageCaseFolding, TextsEqualIgnoringCaseByScript) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    const Case cases[] = {
        {"USRInfo", "usrinfo", true},
        {"Über", "über", true},                                  // Latin-1
        {"ÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÐÑÒÓÔÕÖØÙÚÛÜÝÞ", "àáâãäåæçèéêëìíîïðñòóôõöøùúûüýþ", true},
        {"×", "÷", false},                                       // signs between the letters
        {"ÿ", "Ÿ", true},                                        // U+00FF and U+0178
        {"µ", "Μ", true},                                        // micro sign, Greek Mu
        {"ŁÓDŹ ĄĘŚĆŃŻ ŒŐŰ", "łódź ąęśćńż œőű", true},          // Latin Extended-A
        {"ſ", "S", true},                                        // long s
        {"Ǆǅǆ", "ǆǆǄ", true},                                    // Latin Extended-B, title case
        {"ƏȘȚȺ", "əșțⱥ", true},
        {"ΣΊΣΥΦΟΣ", "σίσυφος", true},                            // Greek
        {"ΟΔΟΣ", "\u03BF\u03B4\u03BF\u03C2", true},                // final sigma
        {"ϐϑϕϖϰϱϵ", "βθφπκρε", true},                            // Greek symbol forms
        {"МОСКВА Ёж ЇҐЄ Ӂ", "москва ёж їґє ӂ", true},            // Cyrillic
        {"ԀԂ", "ԁԃ", true},                                      // Cyrillic Supplement
        {"ԱՐԵՎ", "արեվ", true},                                  // Armenian
        {"ႠႡ", "ⴀⴁ", true},                                      // Georgian
        {"Ẁẞ", "ẁß", true},                                      // Latin Extended Additional
        {"ἈᾈῼΩKÅ", "ἀᾀῳωkå", true},                              // Greek Extended, letterlike
        {"ⅠⒶＡ", "ⅰⓐａ", true},                                  // Roman numeral, circled, fullwidth
        {"𐐀𐓀", "𐐨𐓨", true},                                    // Deseret, Osage (4 bytes)
        {"Ꭰꭰ", "ꭰᏸ", false},
        {"Ꭰᏸ", "ꭰᏰ", true},                                      // Cherokee
        {"Straße", "STRASSE", false},                            // one letter is not two
        {"İ", "i", false},                                       // no simple folding
        {"ı", "I", false},
        {"ё", "е", false},                                       // other letters stay apart
        {"a", "á", false},
        {"\xC3\x9C", "\xC3\xBC", true},
        {"\xC3", "\xC3", true},                                  // bytes of no character: exact
        {"\xC3x", "\xE3x", false},
        {"\xED\xA0\x80", "\xED\xA0\x80", true},                  // a surrogate: exact bytes
        {"\xC0\xC1", "\xC0\xE1", false},                         // an overlong form is no "A"
        {"\x80\xBF\xFF", "\x80\xBF\xFF", true},
    };
    for (const Case& c : cases) EXPECT_EQ(IniText::EqualsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

TEST(StorageCaseFolding, CodePointsWithoutFoldingStayAndFoldingIsStable) {
    EXPECT_EQ(SimpleCaseFold(U'A'), U'a');
    EXPECT_EQ(SimpleCaseFold(U'z'), U'z');
    EXPECT_EQ(SimpleCaseFold(U'\u0100'), U'\u0101');
    EXPECT_EQ(SimpleCaseFold(U'\u0101'), U'\u0101');
    EXPECT_EQ(SimpleCaseFold(U'\u0130'), U'\u0130');
    EXPECT_EQ(SimpleCaseFold(U'\u03C2'), U'\u03C3');
    EXPECT_EQ(SimpleCaseFold(U'\u1E9E'), U'\u00DF');
    EXPECT_EQ(SimpleCaseFold(U'\u4E2D'), U'\u4E2D');
    EXPECT_EQ(SimpleCaseFold(U'\U0010FFFF'), U'\U0010FFFF');
    // Folding a folded character changes nothing, over all of Unicode.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        const char32_t folded = SimpleCaseFold(c);
        ASSERT_EQ(SimpleCaseFold(folded), folded) << std::hex << static_cast<unsigned>(c);
    }
    EXPECT_EQ(FoldCase("Kestrava ÜBER ΣΟΦΊΑ \xFF"), "kestrava über σοφία \xFF");
}

// Sections are found by their header letter case aside, in any script; keys keep their case.
TEST(StorageCaseFolding, SectionsAreFoundIgnoringCaseInAnyScript) {
    TempFolder folder;
    const std::string file = folder / "UserProfileInfo.ini";
    TempFolder::Write(file, "\r\n[Über]\r\nÜber=1|2|3|4|5|6\r\n\r\n[ПРОФИЛЬ]\r\nk=v\r\n");
    TIniFile32 ini(file);
    EXPECT_EQ(ini.ReadString("über", "Über", ""), "1|2|3|4|5|6");
    EXPECT_EQ(ini.ReadString("ÜBER", "über", "def"), "def");  // keys stay case-sensitive
    EXPECT_EQ(ini.ReadString("профиль", "k", ""), "v");
    ini.WriteString("üBER", "x", "y");
    EXPECT_EQ(TempFolder::Read(file),
              "\r\n[Über]\r\nÜber=1|2|3|4|5|6\r\n\r\nx=y\r\n[ПРОФИЛЬ]\r\nk=v\r\n");
    ini.EraseSection("Профиль");
    EXPECT_EQ(TempFolder::Read(file), "\r\n[Über]\r\nÜber=1|2|3|4|5|6\r\n\r\nx=y\r\n\r\n");
}

}  // namespace
