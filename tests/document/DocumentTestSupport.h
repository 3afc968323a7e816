#pragma once
// The settings object of a document test: the program's own kind, on the test database, with a user logged on.
#include "data/Defaults.h"
#include "data/SqlUtils.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "util/SysUtils.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSqlQuery>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

namespace doctest
{

class SettingsDbTest : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        fDefaults = NewDefaults();
        fPrevious = Defaults.Replace(fDefaults.get());
    }
    void TearDown() override
    {
        if (fDefaults)
            Defaults.Replace(fPrevious);
        fDefaults.reset();
        SchemaDbTest::TearDown();
    }

    std::unique_ptr<TDefaults> NewDefaults()
    {
        auto d = std::make_unique<TDefaults>();
        d->SetConnectionName(Db().connectionName());
        d->SetTempFilesDir(fTempDir.path());
        d->Connected = true;
        d->LastUser = "alice";
        d->SetCurrentUser("alice", false);
        d->LoadSettings(false);
        d->UserLevel = 2; // an author
        return d;
    }

    // The rows of one settings root, "section|key=value" each, in a fixed order.
    QStringList StoredRows(const QString &root)
    {
        QStringList rows;
        QSqlQuery q = ExecSqlValues(Db(),
                                    "SELECT [configsection], [configkey], [configvalue] FROM [dbo].[userconfig] "
                                    "WHERE [configroot] = ? ORDER BY [configsection], [configkey]",
                                    {root});
        while (q.next())
            rows << q.value(0).toString() + "|" + q.value(1).toString() + "=" + q.value(2).toString();
        return rows;
    }

    QTemporaryDir fTempDir;
    std::unique_ptr<TDefaults> fDefaults;
    TDefaults *fPrevious = nullptr;
};

template <typename W> W *Find(QWidget &form, const char *name)
{
    W *w = form.findChild<W *>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// A number text with the user's decimal separator in place of ".".
inline QString Local(const char *text)
{
    return QString::fromLatin1(text).replace('.', LocalFormatSettings().DecimalSeparator);
}

// Replaces the text of an edit by typing, as a user does (key filters apply).
inline void Type(QWidget &form, const char *edit, const QString &text)
{
    if (QLineEdit *box = Find<QLineEdit>(form, edit)) {
        box->selectAll();
        QTest::keyClicks(box, text);
    }
}

// Near the left edge: a check box that fills a column takes clicks only on its box and text.
inline void Click(QWidget &form, const char *button)
{
    if (auto *b = Find<QAbstractButton>(form, button))
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(qMin(8, b->width() / 2), b->height() / 2));
}

// Saves the window under the build folder's screenshots/ (not part of the sources).
bool SaveScreenshot(QWidget &widget, const QString &name);

} // namespace doctest
