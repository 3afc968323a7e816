#pragma once

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStringList>
#include <QStyle>

namespace testsupport
{

// The headings of a list that a user sees cut: every shown section narrower than its text in the header's font
// with the style's header margin on both sides, as "caption (needs N, has M)".
inline QStringList CutHeadings(const QHeaderView &header)
{
    QStringList cut;
    const QFontMetrics metrics(header.font());
    const int margins = 2 * header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
    for (int section = 0; section < header.count(); ++section) {
        if (header.isSectionHidden(section))
            continue;
        const QString caption = header.model()->headerData(section, header.orientation()).toString();
        const int needs = metrics.horizontalAdvance(caption) + margins;
        if (header.sectionSize(section) < needs)
            cut << QStringLiteral("%1 (needs %2, has %3)").arg(caption).arg(needs).arg(header.sectionSize(section));
    }
    return cut;
}

} // namespace testsupport
