/*
 * Works out what a bookmark name from a Word document stands for, keeping no state between calls.
 * A name is tried as a style marker, then as a whole rich or header name, and only then as a
 * family followed by a letter; the first fit decides. The lists here are matched case-sensitively,
 * and only the letter may be in either case.
 */
#include "exchange/office/WordPartName.h"

#include "model/QuestionStyleFactory.h"

#include <QStringList>

namespace
{

// Names accepted without a letter. Item is not among them, so a bare "Item" goes on to the
// families and is reported, while a bare "Option" or "Feedback" is accepted with index -1.
const QStringList kRichNames = {"Stem", "Feedback", "NegFeedback", "Options", "Option"};
const QStringList kHeaderNames = {"Author",
                                  "Title",
                                  "Synopsis",
                                  "Skill",
                                  "Subject",
                                  "Reference",
                                  "Category",
                                  "Time",
                                  "Month",
                                  "Date",
                                  "Correct",
                                  "Comments",
                                  "Year",
                                  "Book",
                                  "Paragraph",
                                  "Access",
                                  "Writer",
                                  "Stage2Edition",
                                  "Stage2Page",
                                  "ProofDate",
                                  "ProofComplete",
                                  "ProofFeedback",
                                  "SyllabusComplete",
                                  "SyllabusFeedback",
                                  "SyllabusFlag",
                                  "StructuralComplete",
                                  "StructuralFeedback",
                                  "StructuralFlag",
                                  "Keywords",
                                  "Ebel"};
// Families taking a letter; the longer of two names sharing a start comes first.
const QStringList kRichFamilies = {"Item", "NegFeedback", "Feedback", "Option"};
const QStringList kHeaderFamilies = {"Category", "Correct", "Keywords", "Ebel"};

} // namespace

TWordPartName ParseWordPartName(const QString &name)
{
    if (QuestionStyleOfWordMarker(name) != qsNone)
        return {TWordPartKind::Style, name, -1, {}};
    // Whole names must be tried before families: "Options" would otherwise be split into Option
    // and the letter s and come back as index 18.
    if (kRichNames.contains(name))
        return {TWordPartKind::Rich, name, -1, {}};
    if (kHeaderNames.contains(name))
        return {TWordPartKind::Header, name, -1, {}};
    for (const QStringList *families : {&kRichFamilies, &kHeaderFamilies}) {
        for (const QString &family : *families) {
            if (!name.startsWith(family))
                continue;
            const TWordPartKind kind = families == &kRichFamilies ? TWordPartKind::Rich : TWordPartKind::Header;
            const QString suffix = name.mid(family.size());
            // A suffix that is empty or longer than one character becomes the null character,
            // which lies below A and fails the range test. "ItemC" leaves C and gives 2; "Item12"
            // ends in a Problem.
            const QChar letter = suffix.size() == 1 ? suffix.at(0).toUpper() : QChar();
            if (letter >= QLatin1Char('A') && letter <= QLatin1Char('Z'))
                return {kind, family, letter.unicode() - 'A', {}};
            return {TWordPartKind::Unknown, family, -1,
                    QStringLiteral("The part \"%1\" is not understood: \"%2\" must be followed by one letter A to Z.")
                        .arg(name, family)};
        }
    }
    return {};
}
