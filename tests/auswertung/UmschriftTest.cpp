// The ASCII spelling of the BIDS labels against ICU's transliteration itself: the table the
// program carries (for the builds without ICU) must be ICU's, letter by letter, and whole names
// must come out as ICU spells them.
#include "auswertung/Bids.h"
#include "tests/support/QtAusgabe.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>
#include <unicode/translit.h>
#include <unicode/unistr.h>

namespace korvelin::test {
namespace {

// One row of the table: a character with its spelling alone and before a small letter. The two can
// differ for capitals: de-ASCII makes AE of Ä alone, but Ae before a small letter.
struct Umschrift {
    uint zeichen;
    const char* ascii;
    const char* vorKlein; // before a small letter
};

constexpr Umschrift umschrift[] = {
#include "auswertung/Umschrift.inc"
};

// ICU's spelling of `text`, its letters and digits only.
QString nachIcu(const QString& text)
{
    UErrorCode status = U_ZERO_ERROR;
    // The order matters: de-ASCII has to see ü first to make ue of it, since Latin-ASCII would
    // leave a plain u. Jürgen thus becomes Juergen, not Jurgen.
    const std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
        "de-ASCII; Any-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
    if (!t)
        return {};
    icu::UnicodeString u(reinterpret_cast<const UChar*>(text.utf16()),
                         static_cast<int32_t>(text.size()));
    t->transliterate(u);
    QString aus;
    for (int32_t i = 0; i < u.length(); ++i) {
        const char16_t c = u.charAt(i);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
            aus += QChar(c);
    }
    return aus;
}

TEST(Umschrift, TheTableIsIcusLetterByLetter)
{
    // Without this an empty table would pass, as the loop would check nothing.
    ASSERT_GT(std::size(umschrift), 500u);
    for (std::size_t i = 0; i < std::size(umschrift); ++i) {
        const Umschrift& u = umschrift[i];
        if (i > 0) {
            // Strictly less, so a character listed twice fails as well as one out of order.
            EXPECT_LT(umschrift[i - 1].zeichen, u.zeichen) << "not sorted at " << i;
        }
        const char32_t z = u.zeichen;
        EXPECT_EQ(nachIcu(QString::fromUcs4(&z, 1)).toStdString(), u.ascii)
            << "U+" << std::hex << u.zeichen;
        // The a after the character is the small letter that selects vorKlein; it comes through
        // unchanged and is therefore added to the expected text.
        EXPECT_EQ(nachIcu(QString::fromUcs4(&z, 1) + QLatin1Char('a')).toStdString(),
                  std::string(u.vorKlein) + "a")
            << "U+" << std::hex << u.zeichen;
    }
}

class Namen : public ::testing::TestWithParam<const char*> {};

TEST_P(Namen, AreSpelledAsIcuSpellsThem)
{
    const QString name = QString::fromUtf8(GetParam());
    const QString kennung = auswertung::BidsExport::Kennung(name);
    EXPECT_EQ(kennung, nachIcu(name));
    for (const QChar c : kennung)
        EXPECT_TRUE(c.unicode() < 128 && c.isLetterOrNumber()) << kennung.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Faelle, Namen,
                         ::testing::Values("José García", "Jürgen Groß", "Øystein Ærø", "Łukasz",
                                           "Äpfel ÖL Über", "Nguyễn Thị", "Dvořák-Šťastná",
                                           "Ğürsel Işık", "Þórður", "ÆSIR Ærø", "P01 Abend",
                                           "Straße 12"));

TEST(Umschrift, WhatHasNoSpellingIsDropped)
{
    // Compared with a fixed text and not with nachIcu, because Any-Latin would give 李 a Latin
    // reading, whereas Kennung drops it.
    EXPECT_EQ(auswertung::BidsExport::Kennung(QStringLiteral("–/. 李")), QString());
    // The emoji is two UTF-16 units; both go, and its neighbours join.
    EXPECT_EQ(auswertung::BidsExport::Kennung(QStringLiteral("A😀B")), QStringLiteral("AB"));
}

} // namespace
} // namespace korvelin::test
