#include "util/XmlText.h"

QString XmlAllowedText(const QString &text)
{
    QString out;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text.at(i).unicode();
        bool allowed = u >= 0x20 || u == 0x9 || u == 0xA || u == 0xD;
        if (u >= 0xD800) {
            if (QChar::isHighSurrogate(u) && i + 1 < n && text.at(i + 1).isLowSurrogate()) {
                // A pair is one character, and an allowed one.
                if (!out.isNull())
                    out.append(text.at(i)).append(text.at(i + 1));
                ++i;
                continue;
            }
            allowed = !QChar::isSurrogate(u) && u != 0xFFFE && u != 0xFFFF;
        }
        if (allowed) {
            if (!out.isNull())
                out.append(text.at(i));
            continue;
        }
        // The first character to change: what came before goes over as it was.
        if (out.isNull())
            out = text.left(i);
        out.append(u == 0xB ? QChar(u'\n') : QChar(0xFFFD));
    }
    return out.isNull() ? text : out;
}
