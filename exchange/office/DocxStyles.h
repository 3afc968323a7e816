#pragma once
// The styles of a Word document (word/styles.xml) as far as they show in the text we keep: the bold, italic,
// underline, strike-through and raised or lowered text a paragraph or character style gives (LibreOffice writes
// strong and emphasised text as character styles), and the list a paragraph style numbers with. A style takes
// what it does not set from the style it is based on.
#include "exchange/office/OfficePackage.h"

#include <QHash>
#include <QString>
#include <QTextCharFormat>
#include <optional>

// The entry of a part of the document as its relationships name it, else where Word puts it ("word/<name>");
// empty when the package lacks it.
QString DocxDocumentPart(const TOfficePackage &package, const QString &name);

class TDocxStyles
{
public:
    // A document without styles has none; throws EPackageError on a damaged styles part.
    explicit TDocxStyles(const TOfficePackage &package);

    // The style's formats put on the format, those of the styles it is based on first.
    void Apply(const QString &styleId, QTextCharFormat &format) const;
    // The list and level a paragraph style numbers with; false when it numbers nothing.
    bool List(const QString &styleId, QString &numId, int &level) const;

    // One toggle of a run's properties, as "<w:b/>" or "<w:b w:val="0"/>" sets it.
    static bool ToggleOn(const QXmlStreamReader &r);

private:
    struct TStyle {
        QString BasedOn;
        std::optional<bool> Bold, Italic, Underline, Strike;
        std::optional<QTextCharFormat::VerticalAlignment> Vertical;
        std::optional<QString> NumId;
        int Level = 0;
    };
    QHash<QString, TStyle> fStyles;
};
