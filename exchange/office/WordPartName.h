#pragma once
// What the name of a part of a Word document filled in from the template stands for: a style marker, one of
// the rich parts (kept with their formats and pictures), or a header field read as plain text, with the item
// or option a letter suffix selects. A suffix is one letter A to Z in either case ("ItemC" and "Itemc" are the
// third item); any other suffix is reported rather than taken as a far-off position.
#include <QString>

enum class TWordPartKind { Unknown, Style, Rich, Header };

struct TWordPartName {
    TWordPartKind Kind = TWordPartKind::Unknown;
    // The name without its suffix ("Item", "Correct", "Stem", "SCA").
    QString Family;
    // 0-based position the suffix selects; -1 for a name without one.
    int Index = -1;
    // Why the name was not understood; empty for a known name and for names the template does not use.
    QString Problem;
};

TWordPartName ParseWordPartName(const QString &name);
