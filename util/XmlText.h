#pragma once
// Text as an XML 1.0 document may hold it. Office programs put U+000B on the clipboard for a manual line break, and
// pasted text brings other control characters; a reader refuses the whole document for one of them, so they never
// go out raw: U+000B becomes a line break, any other character XML does not allow (C0 controls but tab, line feed
// and carriage return, U+FFFE, U+FFFF, a surrogate without its pair) becomes U+FFFD.
#include <QString>

QString XmlAllowedText(const QString &text);
