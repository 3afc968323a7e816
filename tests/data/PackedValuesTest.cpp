#include "data/PackedValues.h"
#include "util/Exceptions.h"

#include <QDateTime>
#include <QTimeZone>
#include <QVariant>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{

// What a row of a result set holds, from both drivers: nulls of each type, the integer widths, text with every
// width of UTF-8, bytes with zeros in them, and the date-times a server returns.
QVector<QVariant> SampleRow()
{
    return {
        QVariant(),
        QVariant(QMetaType::fromType<QString>()),
        QVariant(QMetaType::fromType<qlonglong>()),
        QVariant(QMetaType::fromType<QDateTime>()),
        QVariant(0),
        QVariant(-1),
        QVariant(std::numeric_limits<int>::min()),
        QVariant(std::numeric_limits<int>::max()),
        QVariant(qlonglong(0)),
        QVariant(std::numeric_limits<qlonglong>::min()),
        QVariant(std::numeric_limits<qlonglong>::max()),
        QVariant(true),
        QVariant(false),
        QVariant(0.1),
        QVariant(-1e300),
        QVariant(QString()),
        QVariant(QStringLiteral("")),
        QVariant(QStringLiteral("Gefäß – 心臓 \U0001F9E0 \r\n\t")),
        QVariant(QByteArray("{\\rtf1\0tail", 11)),
        QVariant(QByteArray()),
        QVariant(QDateTime(QDate(2026, 12, 18), QTime(21, 5, 7, 123), Qt::UTC)),
        QVariant(QDateTime(QDate(1999, 1, 2), QTime(3, 4, 5), QTimeZone(3600))),
        QVariant(QDateTime(QDate(2026, 3, 29), QTime(1, 30), Qt::LocalTime)),
        QVariant(QDateTime(QDate(1960, 7, 1), QTime(12, 0), Qt::OffsetFromUTC, -9000)),
        QVariant(QDateTime()),
        QVariant(QDate(2024, 2, 29)),
        QVariant(2.5f),
    };
}

TEST(PackedValues, GiveBackEveryValueWithItsTypeAndNullState)
{
    const QVector<QVariant> row = SampleRow();
    const QVector<QVariant> back = UnpackValues(PackValues(row));
    ASSERT_EQ(back.size(), row.size());
    for (qsizetype i = 0; i < row.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back[i].isValid(), row[i].isValid());
        EXPECT_EQ(back[i].isNull(), row[i].isNull());
        EXPECT_EQ(back[i].typeId(), row[i].typeId());
        EXPECT_EQ(back[i], row[i]);
        // A date-time keeps the way its wall time is told, not only its instant.
        if (row[i].typeId() == QMetaType::QDateTime && !row[i].isNull()) {
            EXPECT_EQ(back[i].toDateTime().timeSpec(), row[i].toDateTime().timeSpec());
            EXPECT_EQ(back[i].toDateTime().offsetFromUtc(), row[i].toDateTime().offsetFromUtc());
            EXPECT_EQ(back[i].toDateTime().time(), row[i].toDateTime().time());
        }
    }
    // The text and bytes keep every character.
    EXPECT_EQ(back[17].toString(), row[17].toString());
    EXPECT_EQ(back[18].toByteArray().size(), 11);
    EXPECT_TRUE(std::isnan(UnpackValues(PackValues({QVariant(std::nan(""))}))[0].toDouble()));
    EXPECT_TRUE(UnpackValues(PackValues({})).isEmpty());
}

TEST(PackedValues, TakeFarLessRoomThanTheVariants)
{
    // A question row as the lists keep it: mostly small numbers, short or empty texts and nulls.
    QVector<QVariant> row;
    for (int i = 0; i < 12; ++i)
        row << QVariant(qlonglong(i)) << QVariant(QStringLiteral("ab")) << QVariant(QMetaType::fromType<QString>());
    // An eighth of what the variants themselves take, before their texts' own allocations.
    EXPECT_LE(PackValues(row).size(), row.size() * qsizetype(sizeof(QVariant)) / 8);
}

TEST(PackedValues, RefuseBytesTheyDidNotWrite)
{
    const QVector<QVariant> row = SampleRow();
    const QByteArray packed = PackValues(row);
    // Cut short inside a value (after its kind, inside its text, inside a streamed value), or given an unknown
    // kind, the bytes are refused, not read past.
    const qsizetype text = PackValues(row.mid(0, 17)).size();
    for (const qsizetype cut : {text + 1, text + 5, packed.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_THROW(UnpackValues(packed.left(cut)), EReadError);
    }
    EXPECT_THROW(UnpackValues(QByteArray("\x7f", 1)), EReadError);
    EXPECT_THROW(UnpackValues(QByteArray("\x06\xff\xff\xff\xff\x0f", 6)), EReadError);
}

} // namespace
