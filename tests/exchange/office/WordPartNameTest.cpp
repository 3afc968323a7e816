/*
 * Splits names of document parts into a kind, a family and a zero-based position by sending one
 * table of names through ParseWordPartName, and compares the results row by row. Index -1 stands
 * for a name without a position, and a problem text is expected only where a known family is
 * followed by something other than one letter; a name of no family is Unknown without a problem.
 * The last check fixes the wording of that text.
 */
#include "exchange/office/WordPartName.h"

#include <gtest/gtest.h>

TEST(WordPartName, NamesGiveTheirKindFamilyAndPosition)
{
    struct TCase {
        const char *name;
        TWordPartKind kind;
        const char *family;
        int index;
        bool problem;
    };
    using K = TWordPartKind;
    // The position is the letter's distance from A, whatever its case: ItemC and Itemc both give
    // 2, ItemZ gives 25. The exact name Options has to win over the family Option, else its last
    // letter would be read as position 18.
    const std::vector<TCase> cases = {
        {"SCA", K::Style, "SCA", -1, false},
        {"EMQ", K::Style, "EMQ", -1, false},
        {"Stem", K::Rich, "Stem", -1, false},
        {"ItemA", K::Rich, "Item", 0, false},
        {"ItemC", K::Rich, "Item", 2, false},
        {"Itemc", K::Rich, "Item", 2, false},
        {"ItemZ", K::Rich, "Item", 25, false},
        {"Feedback", K::Rich, "Feedback", -1, false},
        {"FeedbackB", K::Rich, "Feedback", 1, false},
        {"NegFeedback", K::Rich, "NegFeedback", -1, false},
        {"NegFeedbackB", K::Rich, "NegFeedback", 1, false},
        // Exact names are tested before the letter families.
        {"Options", K::Rich, "Options", -1, false},
        {"Option", K::Rich, "Option", -1, false},
        {"OptionD", K::Rich, "Option", 3, false},
        {"Correct", K::Header, "Correct", -1, false},
        {"CorrectB", K::Header, "Correct", 1, false},
        {"Category", K::Header, "Category", -1, false},
        {"CategoryA", K::Header, "Category", 0, false},
        {"EbelA", K::Header, "Ebel", 0, false},
        {"Keywordsb", K::Header, "Keywords", 1, false},
        {"StructuralFlag", K::Header, "StructuralFlag", -1, false},
        {"Stage2Page", K::Header, "Stage2Page", -1, false},
        // Suffixes that are not one letter are reported, never taken as position -16 or 32.
        {"Item1", K::Unknown, "Item", -1, true},
        {"ItemAB", K::Unknown, "Item", -1, true},
        {"ItemÄ", K::Unknown, "Item", -1, true},
        {"Item", K::Unknown, "Item", -1, true},
        {"Optionsa", K::Unknown, "Option", -1, true},
        {"stem", K::Unknown, "", -1, false},
        {"Signature", K::Unknown, "", -1, false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TWordPartName n = ParseWordPartName(QString::fromUtf8(c.name));
        EXPECT_EQ(n.Kind, c.kind);
        EXPECT_EQ(n.Family, QString::fromUtf8(c.family));
        EXPECT_EQ(n.Index, c.index);
        EXPECT_EQ(!n.Problem.isEmpty(), c.problem) << n.Problem.toStdString();
    }
    EXPECT_EQ(ParseWordPartName("Item1").Problem,
              "The part \"Item1\" is not understood: \"Item\" must be followed by one letter A to Z.");
}
