#pragma once
// Objects of a kind that two workstations load at once, as a table of the tests of versioned saves: the save of
// the one that saves second writes nothing and says who saved first and when; read again, it saves.
#include "data/DbTransaction.h"
#include "data/RowVersion.h"
#include "tests/dbsupport/OtherSession.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <gtest/gtest.h>

#include <functional>

// A kind of object as its window edits it: Create stores one; Open reads it as it is stored now and gives what
// names the copy read and saves it the way the kind's window does; StoredName reads the name back.
struct TEditedKind {
    const char *Name;
    std::function<void()> Create;
    std::function<std::function<void(const QString &)>()> Open;
    std::function<QString()> StoredName;
};

// Runs the kind through two sessions: this one, on db, and alice's on the connection other gives.
inline void ExpectTheSecondSaveRefused(const TEditedKind &kind, const QSqlDatabase &db,
                                       const std::function<QSqlDatabase()> &other)
{
    SCOPED_TRACE(kind.Name);
    kind.Create();
    const auto mine = kind.Open();
    {
        TOtherSession alice(other(), QStringLiteral("alice"));
        kind.Open()(QStringLiteral("theirs"));
    }
    try {
        mine(QStringLiteral("mine"));
        ADD_FAILURE() << "the overtaken save was not refused";
    } catch (const EChangedByOther &e) {
        EXPECT_EQ(e.Who(), QStringLiteral("alice"));
        EXPECT_TRUE(e.When().isValid());
        EXPECT_LE(std::abs(e.When().secsTo(QDateTime::currentDateTime())), 60);
    }
    EXPECT_FALSE(InTransaction(db));
    EXPECT_EQ(kind.StoredName(), QStringLiteral("theirs"));

    const auto reloaded = kind.Open();
    reloaded(QStringLiteral("mine"));
    reloaded(QStringLiteral("mine, twice"));
    EXPECT_EQ(kind.StoredName(), QStringLiteral("mine, twice"));
}
