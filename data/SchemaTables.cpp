/*
 * Describes the database's tables, views and statistics sums as data, so that one description can
 * serve both backends. Two small builders, Col and Table, turn chained calls into plain
 * TSchemaColumn and TSchemaTable values, and helper functions hold the runs of columns that
 * several tables share. The accessors hand out constant lists that are built on the first call and
 * live until the program ends. The tables of statistics sums stand apart from the main list: their
 * columns come from a list of SQL expressions, which read the item rows after
 * StatisticsSumBiserial has filtered one of their inputs.
 */
#include "data/SchemaTables.h"

namespace
{

using enum TSqlColumnType;
// Passed as the last argument of Col::References, so that a reader of the table list sees a word
// instead of a bare true. Leaving the argument out means no cascade; examqn.bankname is the one
// reference that does so, and a bank's renaming or deletion is therefore not carried to the
// questions of an exam.
constexpr bool Cascade = true;

// Builds a column the way the table lists below read.
struct Col {
    // The column under construction. The chained calls change it in place, and the conversion
    // operator at the end copies it out, so a Col itself never gets into a table's description.
    TSchemaColumn fColumn;
    // Sets what every column must have. Everything else stays at the defaults that TSchemaColumn
    // declares until a chained call changes it, so the order of the calls after the constructor
    // makes no difference to the result.
    Col(const QString &name, TSqlColumnType type)
    {
        fColumn.Name = name;
        fColumn.Type = type;
    }
    // Returns the object itself, as the other setters do, so that calls can be chained on a
    // temporary. The temporary lives until the end of the full expression, long enough for the
    // conversion to copy it; a reference kept from such a chain in a variable would outlive its
    // object.
    Col &NotNull()
    {
        fColumn.NotNull = true;
        return *this;
    }
    // Marks this one column as the primary key, as locksessions.session does. A key given as a
    // list of names goes through Table::Key instead, even when it is a single column as in banks.
    // Use one way or the other for a table, because the two are kept in different places of the
    // description.
    Col &Key()
    {
        fColumn.PrimaryKey = true;
        return *this;
    }
    // Takes the default as text whatever the column's type is: Default("0") on an Int or SmallInt
    // column stores the text 0, not a number. The defaults given in this file are all whole
    // numbers, such as -1 for qn.version and 16 for sheets.markwidth. A default alone does not
    // forbid null: cands.printed has one and still accepts an explicit null, while rowversion adds
    // NotNull as well.
    Col &Default(const char *literal)
    {
        // The bytes are read as Latin-1, one character each, so a literal beyond plain ASCII
        // written in a UTF-8 source would arrive as other characters.
        fColumn.Default = QString::fromLatin1(literal);
        return *this;
    }
    // Asks for the time of insertion as the default. It is a flag and not a text given to Default,
    // so no SQL expression for the current time has to be written in the table list. It is used by
    // version.date, which is also NOT NULL, so a row can be recorded there without naming the
    // date.
    Col &DefaultNow()
    {
        fColumn.DefaultNow = true;
        return *this;
    }
    // Declares a foreign key on this single column. Both backends want the target column to be a
    // primary key or unique, which banks.filename is through Table::Key. A null value is not
    // checked against the target, so osce, osceit and osceresp, whose bank may be null, can hold
    // rows that belong to no bank, while QuestionRow rules that out with NotNull.
    Col &References(const char *table, const char *column, bool cascade = false)
    {
        // Filled by position: the target table, the target column, then whether changes are
        // carried along. A second call on the same column would replace the first reference, since
        // a column holds one.
        fColumn.Reference = {QString::fromLatin1(table), QString::fromLatin1(column), cascade};
        return *this;
    }
    // Lets a chain of calls stand directly in a list of TSchemaColumn: the braces in the table
    // list want TSchemaColumn values, and each Col is converted there without a cast. The result
    // is a copy, so changing the Col afterwards has no effect on the column already handed over.
    operator TSchemaColumn() const { return fColumn; }
};

// Builds a table; an index is named "ix_" (or "ux_" when unique), the table and its columns, unless it is given a
// shorter name of its own.
struct Table {
    // The table under construction, filled by the constructor and the chained calls and copied out
    // by the conversion operator. AddIndex also reads its name from here, so the name has to be
    // set before the first index is added; the constructor sees to that.
    TSchemaTable fTable;
    // Takes the columns by value and moves them in, so a list written in braces or returned by
    // Join is not copied once more. The order of the columns is kept, and an INSERT without column
    // names or a SELECT * would depend on it, so a new column is least disturbing at the end.
    Table(const QString &name, std::vector<TSchemaColumn> columns)
    {
        fTable.Name = name;
        fTable.Columns = std::move(columns);
    }
    // Sets the primary key as a list of column names in order, for example type and then object
    // for locks. A second call replaces the list instead of adding to it. The names are taken as
    // given and not compared with the table's columns, so a renamed column must be renamed here
    // too.
    Table &Key(const QStringList &columns)
    {
        fTable.PrimaryKey = columns;
        return *this;
    }
    // Adds an index that allows repeated values. The order of the columns matters: an index on
    // bank, qnnumber, version and testno helps a search that gives the bank, or the bank and the
    // number, but not one that gives testno alone. That is why scast, mtfst and the other tables
    // built on QuestionUse have a second index on testno.
    Table &Index(const QStringList &columns, const QString &name = {}) { return AddIndex(columns, name, false); }
    // Adds an index that refuses a second row with the same values, such as two rows of qn with
    // the same bank, number and version. By default both backends treat nulls in a unique index as
    // different from each other, so rows are compared only where all the listed columns have a
    // value.
    Table &Unique(const QStringList &columns, const QString &name = {}) { return AddIndex(columns, name, true); }
    // Asks for SQLite's WITHOUT ROWID form, where the rows are stored in the primary key itself
    // instead of beside it under a hidden row number. SQLite accepts this only for a table with a
    // primary key, so it goes together with Key. PostgreSQL has no such form. In this file only
    // StatisticsSumsTable uses it.
    Table &WithoutRowId()
    {
        fTable.WithoutRowId = true;
        return *this;
    }
    // Copies the finished description out, which is how a chain ending in Index or Unique becomes
    // an element of the list in SchemaTables. Because it is a copy, returning a local Table from a
    // function that yields TSchemaTable, as StatisticsSumsTable does, leaves no reference to the
    // local object.
    operator TSchemaTable() const { return fTable; }

private:
    // Common part of Index and Unique. An index name must be unique in the whole schema and not
    // just within its table, on both backends, so the derived name contains the table's name: the
    // indexes on testno of scast and mtfst become ix_scast_testno and ix_mtfst_testno. Each call
    // appends, so a table can have several indexes, and adding the same one twice would produce
    // the same name twice.
    Table &AddIndex(const QStringList &columns, const QString &name, bool unique)
    {
        // PostgreSQL cuts names at 63 bytes. The derived name for emopst,
        // ix_emopst_bank_qnnumber_version_testno_itemnumber_optnumber, has 59 characters and fits.
        // The one for osceresp would have 64, so that table passes a name of its own with 41.
        // Count the characters before adding a column to a long index. The derived name also
        // changes when a column is renamed or added.
        const QString derived = (unique ? "ux_" : "ix_") + fTable.Name + "_" + columns.join('_');
        // Filled by position: name, columns, unique. An empty name means that the caller gave
        // none, so the derived one is taken; a given name is used unchanged, without the prefix
        // being added.
        fTable.Indexes.push_back({name.isEmpty() ? derived : name, columns, unique});
        return *this;
    }
};

// Puts lists of columns one after another into a single list, in the order given, so a table can
// be written as a shared beginning followed by its own columns. Nothing is merged: if two parts
// contain a column of the same name, the table gets it twice and the database refuses to create
// it. Check a new column in a shared list against every table that uses that list.
std::vector<TSchemaColumn> Join(std::initializer_list<std::vector<TSchemaColumn>> parts)
{
    std::vector<TSchemaColumn> columns;
    // The elements of an initializer list are constant, so the columns are copied and not moved.
    // For the main table list this happens once, while it is first built. An empty part adds
    // nothing.
    for (const std::vector<TSchemaColumn> &part : parts)
        columns.insert(columns.end(), part.begin(), part.end());
    return columns;
}

// A row that belongs to one version of one question: its own number, then the question's bank, number and
// version; renaming or deleting the bank carries to the row.
std::vector<TSchemaColumn> QuestionRow()
{
    // No reference to qn is declared, only the one to banks, so deleting a single question does
    // not by itself remove its rows in the tables that start with these columns. Names differ
    // between tables: qn calls the question's number `number`, here it is `qnnumber`, and qncat,
    // kwd and qnobjective call the version `qnversion`. Joins have to pair them accordingly, as
    // v_qncat does.
    return {Col("id", Identity), Col("bank", Text).NotNull().References("banks", "filename", Cascade),
            Col("qnnumber", Int).NotNull(), Col("version", Int).NotNull()};
}

// A question's text (or an item's, a response's, an option's) in one language.
std::vector<TSchemaColumn> QuestionText()
{
    // The tables built on this are indexed by bank, qnnumber, version and language, some with an
    // item, response or option number after that. These indexes are not unique, so the schema does
    // not stop a second text for the same language; whoever writes a text has to replace the old
    // row instead of adding one.
    return Join({QuestionRow(), {Col("language", SmallInt).NotNull()}});
}

// A question's statistics from one sitting.
std::vector<TSchemaColumn> QuestionUse()
{
    // Starts the tables with one row per question and sitting: scast, mtfst, stfst, emst, swast,
    // essayst and oscest. The number of the sitting is required, while its date and name may be
    // missing. Each of these tables has two indexes, one by question and one by testno alone, so
    // that the rows of one sitting can be found without knowing the banks.
    return Join({QuestionRow(), {Col("testno", Int).NotNull(), Col("testdate", DateTime), Col("testname", Text)}});
}

// An item's statistics from one sitting.
std::vector<TSchemaColumn> ItemUse()
{
    // Holds the item-level counterpart of QuestionUse without the sitting's date and name; those
    // are found in the question's row with the same bank, qnnumber, version and testno. The table
    // mtfitst does not start with this list but writes out its own, because there the question's
    // number, version, sitting and item may be null.
    return Join({QuestionRow(), {Col("testno", Int).NotNull(), Col("itemnumber", Int).NotNull()}});
}

// The analysis of a true/false answer (the item of a multiple true/false question, a single true/false question):
// how the candidates answered, by thirds of the sitting, and what that says of the answer.
std::vector<TSchemaColumn> TrueFalseFigures()
{
    // Shared by mtfitst and stfst. There is no count of all candidates in it, so both tables add
    // `cands` themselves before these columns. The facility, pointbiser and itemdisc columns are
    // also inputs of the sums kept for mtfitst, so renaming one of them here means changing
    // StatisticsSumInputs and the expressions that read it. Here `correct` is a small integer,
    // unlike the score of the same name in KeyedQuestionText.
    return {
        Col("correct", SmallInt),      Col("candsmulti", Int),       Col("candsblank", Int),
        Col("candsdontknow", Int),     Col("candsfalse", Int),       Col("candstrue", Int),
        Col("topthirdright", Int),     Col("midthirdright", Int),    Col("lowthirdright", Int),
        Col("topthirdwrong", Int),     Col("midthirdwrong", Int),    Col("lowthirdwrong", Int),
        Col("topthirdvoid", Int),      Col("midthirdvoid", Int),     Col("lowthirdvoid", Int),
        Col("testmeanright", Float),   Col("testmeanwrong", Float),  Col("testmeanvoid", Float),
        Col("itemdisc", Float),        Col("pointbiser", Float),     Col("facility", Float),
        Col("pentile1", Float),        Col("pentile2", Float),       Col("pentile3", Float),
        Col("pentile4", Float),        Col("pentile5", Float),       Col("testpcmeandk", Float),
        Col("testpcmeanfalse", Float), Col("testpcmeantrue", Float), Col("itemdiscdk", Float),
        Col("itemdiscfalse", Float),   Col("itemdisctrue", Float),   Col("testqnno", Int),
        Col("subject", Text),          Col("filter", Text),
    };
}

// The text of a question marked by its answer key: the stem, how its items are laid out and numbered, its three
// scores, feedback and standard-setting marks.
std::vector<TSchemaColumn> KeyedQuestionText()
{
    // Shared by sca, which puts an `answer` column before it, and mtf. The table stf has the same
    // thirteen columns but with its `answer` in the middle, after `void`, so it writes the list
    // out in full; a column added here does not reach it. The three scores are floating point, so
    // fractions of a mark can be stored, and all the columns may be null.
    return {
        Col("text", Blob),        Col("itemstyle", SmallInt), Col("itemsep", Text),   Col("correct", Float),
        Col("incorrect", Float),  Col("void", Float),         Col("feedback", Blob),  Col("negfeedback", Blob),
        Col("columns", SmallInt), Col("layout", SmallInt),    Col("passmark", Float), Col("ebelscore", Float),
        Col("cctscore", Float),
    };
}

// What a question marked with a score (a short written answer, an essay) gave at one sitting.
std::vector<TSchemaColumn> ScoredAnswerFigures()
{
    // Shared by swast and essayst, where it follows QuestionUse. The tables essayitst and oscest
    // have similar figures in another order and with other columns, so they are written out
    // separately and do not follow a change made here.
    return {
        Col("correct", SmallInt), Col("cands", Int),    Col("mean", Float),      Col("passed", Int),
        Col("facility", Float),   Col("stddev", Float), Col("corrcoeff", Float), Col("testqnno", Int),
        Col("subject", Text),     Col("filter", Text),
    };
}

// A candidate or an examiner that a sitting lists.
std::vector<TSchemaColumn> ListedPerson()
{
    // Gives cands and examiners the same columns, so in examiners too the person's number is in
    // `candref` and the name in `candname`. Only the exam's number and `candref` are required. The
    // tables are indexed by examno and version without being unique, so the same `candref` can be
    // listed more than once for an exam as far as the schema is concerned.
    return {
        Col("id", Identity),           Col("examno", Int).NotNull(), Col("version", Int),
        Col("candref", Int).NotNull(), Col("candno", Text),          Col("candname", Text),
        Col("centre", Text),           Col("examday", Text),         Col("session", Text),
        Col("circuit", Text),          Col("startstn", Int),         Col("printed", SmallInt).Default("0"),
        Col("extrafields", Text),
    };
}

} // namespace

// Hands out the whole list by constant reference; it is built on the first call, which C++
// guarantees to happen once even when several threads call at the same time. The list is only a
// description: a change here alters no database that already exists, so it has to be matched by a
// numbered script for those. On a new database the numbered scripts run after CreateTables, so
// they also have to work on tables that already have the change.
const std::vector<TSchemaTable> &SchemaTables()
{
    // Order counts: banks comes before the tables that refer to it, because PostgreSQL refuses a
    // foreign key to a table that does not exist yet. Watch the two kinds of `id`: in qn, cat and
    // the question tables it is the Identity column, but in sheets, extrafields, customreports,
    // areas and pages the Identity column is `rid`, and `id` is an ordinary required number
    // without a default, so an insert must supply it.
    static const std::vector<TSchemaTable> tables = {
        Table("version",
              {
                  Col("id", Identity),
                  Col("date", DateTime).NotNull().DefaultNow(),
                  Col("module", Text).NotNull(),
                  Col("version", Int).NotNull(),
                  Col("installed", Text),
              })
            .Unique({"module", "version"}),
        Table("admin",
              {
                  Col("rid", Identity),
                  Col("username", Text).NotNull(),
                  Col("password", Text),
                  Col("level", SmallInt),
                  Col("description", Text),
                  Col("status", SmallInt),
                  Col("changedby", Text),
                  Col("changeddate", DateTime),
                  Col("expirycycle", SmallInt),
                  Col("expirydate", DateTime),
                  Col("edituser", SmallInt),
                  Col("createbank", SmallInt),
                  Col("viewbank", SmallInt),
                  Col("modifybank", SmallInt),
                  Col("deletebank", SmallInt),
                  Col("createqn", SmallInt),
                  Col("viewqn", SmallInt),
                  Col("modifyqn", SmallInt),
                  Col("deleteqn", SmallInt),
                  Col("createexam", SmallInt),
                  Col("viewexam", SmallInt),
                  Col("modifyexam", SmallInt),
                  Col("deleteexam", SmallInt),
                  Col("master", SmallInt),
                  Col("logincount", Int).Default("0"),
                  Col("configuration", Text),
                  Col("backup", SmallInt),
                  Col("rowversion", Int).NotNull().Default("0"),
                  Col("rowchangedby", Text),
                  Col("rowchanged", DateTime),
              })
            .Unique({"username"}),
        Table("audit",
              {
                  Col("datetime", DateTime),
                  Col("username", Text),
                  Col("comment", Text),
                  Col("examno", Int),
                  Col("bankname", Text),
                  Col("id", Identity),
              })
            .Index({"bankname"})
            .Index({"examno"}),
        Table("userconfig",
              {
                  Col("rid", Identity),
                  Col("configroot", Text),
                  Col("configsection", Text),
                  Col("configkey", Text),
                  Col("configvalue", Text),
                  Col("rowversion", Int).NotNull().Default("0"),
                  Col("rowchangedby", Text),
                  Col("rowchanged", DateTime),
              })
            .Unique({"configroot", "configsection", "configkey"}),
        Table("login",
              {
                  Col("rid", Identity),
                  Col("windowsname", Text),
                  Col("computername", Text),
                  Col("username", Text),
                  Col("login", DateTime),
                  Col("logout", DateTime),
                  Col("configuration", Text),
              }),
        Table("config",
              {
                  Col("rid", Identity),
                  Col("record", Int),
                  Col("configuration", Text),
              }),
        Table("locks",
              {
                  Col("type", Text).NotNull(),
                  Col("object", Text).NotNull(),
                  Col("lockedby", Text).NotNull(),
                  Col("lockedon", DateTime).NotNull(),
                  Col("lockedsession", Text),
              })
            .Key({"type", "object"}),
        Table("locksessions",
              {
                  Col("session", Text).NotNull().Key(),
                  Col("host", Text),
                  Col("machine", Text),
                  Col("boot", Text),
                  Col("pidns", Text),
                  Col("pid", Int),
                  Col("pidstart", BigInt),
                  Col("lease", Int).NotNull(),
                  Col("renewed", UtcDateTime).NotNull(),
              }),
        Table("banks",
              {
                  Col("filename", Text).NotNull(),
                  Col("name", Text),
                  Col("description", Text),
                  Col("datadirectory", Text),
                  Col("status", SmallInt),
                  Col("created", DateTime),
                  Col("createdby", Text),
                  Col("changed", DateTime),
                  Col("changedby", Text),
                  Col("audit", Text),
                  Col("auditlog", Text),
                  Col("keepold", Text),
                  Col("qnstyle", SmallInt),
                  Col("qnnumbering", SmallInt),
                  Col("itemnumbering", SmallInt),
                  Col("qnsep", Text),
                  Col("itemsep", Text),
                  Col("numitems", Int),
                  Col("correct", Float),
                  Col("incorrect", Float),
                  Col("void", Float),
                  Col("hborder", SmallInt),
                  Col("qborder", SmallInt),
                  Col("rborder", SmallInt),
                  Col("respscore", Text),
                  Col("resptext", Text),
                  Col("respprint", Text),
                  Col("stationscore", Text),
                  Col("stationtext", Text),
                  Col("stationprint", Text),
                  Col("gradescore", Text),
                  Col("gradetext", Text),
                  Col("gradeprint", Text),
                  Col("qnmaxscore", Float),
                  Col("qnweightedscore", Float),
                  Col("qnpassmark", Float),
                  Col("numoptions", Int),
                  Col("importancescore", Text),
                  Col("importancetext", Text),
                  Col("importancedefault", SmallInt),
                  Col("configuration", Text),
                  Col("borderlinerating", Float),
                  Col("rowversion", Int).NotNull().Default("0"),
                  Col("rowchangedby", Text),
                  Col("rowchanged", DateTime),
              })
            .Key({"filename"}),
        Table("qn",
              {
                  Col("id", Identity),
                  Col("bank", Text).NotNull().References("banks", "filename", Cascade),
                  Col("number", Int).NotNull(),
                  Col("version", Int).NotNull().Default("-1"),
                  Col("style", SmallInt),
                  Col("title", Text),
                  Col("synopsis", Text),
                  Col("comments", Text),
                  Col("created", DateTime),
                  Col("createdby", Text),
                  Col("changed", DateTime),
                  Col("changedby", Text),
                  Col("changes", Text),
                  Col("skill", Text),
                  Col("documents", Text),
                  Col("qntime", SmallInt),
                  Col("status", SmallInt),
                  Col("userst", SmallInt),
                  Col("export", SmallInt),
                  Col("exam", SmallInt),
                  Col("locked", Text),
                  Col("crossref", Text),
                  Col("subject_memo", Text),
                  Col("writercode", Text),
                  Col("accessno", Text),
                  Col("stage2ref", Text),
                  Col("proofreadingqa", Text),
                  Col("syllabusqa", Text),
                  Col("structuralqa", Text),
                  Col("personnel", Text),
                  Col("equipment", Text),
                  Col("course", Text),
                  Col("objective", Text),
                  Col("domain_no", SmallInt),
                  Col("course_no", SmallInt),
                  Col("skill_no", SmallInt),
                  Col("subject_no", SmallInt),
                  Col("objective_no", SmallInt),
                  Col("flags", Int),
                  Col("rowversion", Int).NotNull().Default("0"),
                  Col("rowchangedby", Text),
                  Col("rowchanged", DateTime),
              })
            .Unique({"bank", "number", "version"}),
        Table("cat",
              {
                  Col("id", Identity),
                  Col("bank", Text).NotNull().References("banks", "filename", Cascade),
                  Col("catnumber", Int).NotNull(),
                  Col("catlevel", Int),
                  Col("catorder", Int),
                  Col("parent", Int),
                  Col("description", Text),
                  Col("status", SmallInt),
                  Col("rowversion", Int).NotNull().Default("0"),
                  Col("rowchangedby", Text),
                  Col("rowchanged", DateTime),
              })
            .Unique({"bank", "catnumber"}),
        Table("qncat",
              {
                  Col("id", Identity),
                  Col("bank", Text).NotNull().References("banks", "filename", Cascade),
                  Col("qnnumber", Int).NotNull(),
                  Col("qnversion", Int).NotNull(),
                  Col("catnumber", Int).NotNull(),
                  Col("itemnumber", Int),
              })
            .Index({"bank", "qnnumber", "qnversion", "catnumber", "itemnumber"})
            .Index({"bank", "catnumber"}),
        Table("qnqn",
              {
                  Col("id", Identity),
                  Col("bank", Text).NotNull().References("banks", "filename", Cascade),
                  Col("qnnumber1", Int).NotNull(),
                  Col("qnversion1", Int).NotNull(),
                  Col("qnnumber2", Int).NotNull(),
                  Col("link", SmallInt),
              })
            .Index({"bank", "qnnumber1", "qnversion1", "qnnumber2"}),
        Table("kwd",
              {
                  Col("id", Identity),
                  Col("bank", Text).NotNull().References("banks", "filename", Cascade),
                  Col("qnnumber", Int).NotNull(),
                  Col("qnversion", Int).NotNull(),
                  Col("keyword", Text),
                  Col("itemnumber", Int),
              })
            .Index({"bank", "qnnumber", "qnversion", "keyword", "itemnumber"}),
        Table("objective",
              {
                  Col("id", Identity),
                  Col("bank", Text).NotNull().References("banks", "filename", Cascade),
                  Col("number", Int),
                  Col("description", Text),
                  Col("objlevel", Int),
                  Col("parent", Int),
                  Col("percent", Float),
                  Col("weight", Int),
                  Col("deleted", Text),
                  Col("rowversion", Int).NotNull().Default("0"),
                  Col("rowchangedby", Text),
                  Col("rowchanged", DateTime),
              })
            .Unique({"bank", "objlevel", "number"}),
        Table("qnobjective",
              {
                  Col("id", Identity),
                  Col("bank", Text).NotNull().References("banks", "filename", Cascade),
                  Col("qnnumber", Int).NotNull(),
                  Col("qnversion", Int).NotNull(),
                  Col("itemnumber", Int).NotNull(),
                  Col("courseref", Int).NotNull(),
                  Col("objlevel", Int).NotNull(),
                  Col("objnumber", Int).NotNull(),
              })
            .Index({"bank", "qnnumber", "qnversion", "itemnumber"}),
        Table("sca", Join({QuestionText(), {Col("answer", SmallInt)}, KeyedQuestionText()}))
            .Index({"bank", "qnnumber", "version", "language"}),
        Table("scait", Join({QuestionText(),
                             {
                                 Col("itemnumber", SmallInt).NotNull(),
                                 Col("text", Blob),
                                 Col("score", Float),
                                 Col("feedback", Blob),
                                 Col("negfeedback", Blob),
                                 Col("hottop", SmallInt),
                                 Col("hotleft", SmallInt),
                                 Col("hotbottom", SmallInt),
                                 Col("hotright", SmallInt),
                                 Col("image", Blob),
                                 Col("status", SmallInt),
                             }}))
            .Index({"bank", "qnnumber", "version", "language", "itemnumber"}),
        Table("scast", Join({QuestionUse(),
                             {
                                 Col("correct", SmallInt),
                                 Col("cands", Int),
                                 Col("mean", Float),
                                 Col("stddev", Float),
                                 Col("testpcmean", Float),
                                 Col("itemdisc", Float),
                                 Col("pointbiser", Float),
                                 Col("facility", Float),
                                 Col("pentile1", Float),
                                 Col("pentile2", Float),
                                 Col("pentile3", Float),
                                 Col("pentile4", Float),
                                 Col("pentile5", Float),
                                 Col("testqnno", Int),
                                 Col("subject", Text),
                                 Col("filter", Text),
                             }}))
            .Index({"bank", "qnnumber", "version", "testno"})
            .Index({"testno"}),
        Table("scaitst", Join({ItemUse(),
                               {
                                   Col("cands", Int),
                                   Col("thisresp", Int),
                                   Col("topthird", Int),
                                   Col("midthird", Int),
                                   Col("lowthird", Int),
                                   Col("testmean", Float),
                                   Col("testpcmean", Float),
                                   Col("itemdisc", Float),
                                   Col("testqnno", Int),
                                   Col("subject", Text),
                                   Col("filter", Text),
                               }}))
            .Index({"bank", "qnnumber", "version", "testno", "itemnumber"}),
        Table("mtf", Join({QuestionText(), KeyedQuestionText()})).Index({"bank", "qnnumber", "version", "language"}),
        Table("mtfit", Join({QuestionText(),
                             {
                                 Col("itemnumber", SmallInt).NotNull(),
                                 Col("text", Blob),
                                 Col("score", Float),
                                 Col("answer", SmallInt),
                                 Col("correct", Float),
                                 Col("incorrect", Float),
                                 Col("void", Float),
                                 Col("feedback", Blob),
                                 Col("negfeedback", Blob),
                                 Col("status", SmallInt),
                             }}))
            .Index({"bank", "qnnumber", "version", "language", "itemnumber"}),
        Table("mtfst", Join({QuestionUse(),
                             {
                                 Col("cands", Int),
                                 Col("mean", Float),
                                 Col("stddev", Float),
                                 Col("qncorr", Float),
                                 Col("testqnno", Int),
                                 Col("subject", Text),
                                 Col("filter", Text),
                             }}))
            .Index({"bank", "qnnumber", "version", "testno"})
            .Index({"testno"}),
        Table("mtfitst", Join({{
                                   Col("id", Identity),
                                   Col("bank", Text).NotNull().References("banks", "filename", Cascade),
                                   Col("qnnumber", Int),
                                   Col("version", Int),
                                   Col("testno", Int),
                                   Col("itemnumber", Int),
                                   Col("cands", Int),
                               },
                               TrueFalseFigures()}))
            .Index({"bank", "qnnumber", "version", "testno", "itemnumber"}),
        Table("stf", Join({QuestionText(),
                           {
                               Col("text", Blob),
                               Col("itemstyle", SmallInt),
                               Col("itemsep", Text),
                               Col("correct", Float),
                               Col("incorrect", Float),
                               Col("void", Float),
                               Col("answer", SmallInt),
                               Col("feedback", Blob),
                               Col("negfeedback", Blob),
                               Col("columns", SmallInt),
                               Col("layout", SmallInt),
                               Col("passmark", Float),
                               Col("ebelscore", Float),
                               Col("cctscore", Float),
                           }}))
            .Index({"bank", "qnnumber", "version", "language"}),
        Table("stfst", Join({QuestionUse(),
                             {
                                 Col("cands", Int),
                                 Col("mean", Float),
                                 Col("stddev", Float),
                             },
                             TrueFalseFigures()}))
            .Index({"bank", "qnnumber", "version", "testno"})
            .Index({"testno"}),
        Table("em", Join({QuestionText(),
                          {
                              Col("text", Blob),
                              Col("itemstyle", SmallInt),
                              Col("itemsep", Text),
                              Col("feedback", Blob),
                              Col("negfeedback", Blob),
                              Col("columns", SmallInt),
                              Col("layout", SmallInt),
                          }}))
            .Index({"bank", "qnnumber", "version", "language"}),
        Table("emit", Join({QuestionText(),
                            {
                                Col("itemnumber", SmallInt).NotNull(),
                                Col("text", Blob),
                                Col("score", Float),
                                Col("feedback", Blob),
                                Col("negfeedback", Blob),
                                Col("answer", SmallInt),
                                Col("correct", Float),
                                Col("incorrect", Float),
                                Col("void", Float),
                                Col("status", SmallInt),
                                Col("passmark", Float),
                                Col("ebelscore", Float),
                                Col("cctscore", Float),
                            }}))
            .Index({"bank", "qnnumber", "version", "language", "itemnumber"}),
        Table("emresp", Join({QuestionText(),
                              {
                                  Col("itemnumber", SmallInt).NotNull(),
                                  Col("responseno", SmallInt).NotNull(),
                                  Col("correct", SmallInt),
                                  Col("marked", Float),
                                  Col("notmarked", Float),
                              }}))
            .Index({"bank", "qnnumber", "version", "language", "itemnumber", "responseno"},
                   "ix_emresp_bank_qnnu_vers_lang_item_resp"),
        Table("emop", Join({QuestionText(),
                            {
                                Col("optnumber", SmallInt).NotNull(),
                                Col("text", Blob),
                            }}))
            .Index({"bank", "qnnumber", "version", "language", "optnumber"}),
        Table("emst", Join({QuestionUse(),
                            {
                                Col("cands", Int),
                                Col("mean", Float),
                                Col("stddev", Float),
                                Col("testqnno", Int),
                                Col("subject", Text),
                                Col("filter", Text),
                            }}))
            .Index({"bank", "qnnumber", "version", "testno"})
            .Index({"testno"}),
        Table("emitst", Join({ItemUse(),
                              {
                                  Col("cands", Int),
                                  Col("correct", SmallInt),
                                  Col("itemdisc", Float),
                                  Col("pointbiser", Float),
                                  Col("facility", Float),
                                  Col("pentile1", Float),
                                  Col("pentile2", Float),
                                  Col("pentile3", Float),
                                  Col("pentile4", Float),
                                  Col("pentile5", Float),
                                  Col("testqnno", Int),
                                  Col("subject", Text),
                                  Col("filter", Text),
                              }}))
            .Index({"bank", "qnnumber", "version", "testno", "itemnumber"}),
        Table("emopst", Join({ItemUse(),
                              {
                                  Col("optnumber", Int).NotNull(),
                                  Col("cands", Int),
                                  Col("thisresp", Int),
                                  Col("topthird", Int),
                                  Col("midthird", Int),
                                  Col("lowthird", Int),
                                  Col("testmean", Float),
                                  Col("testpcmean", Float),
                                  Col("itemdisc", Float),
                                  Col("correct", Text),
                                  Col("marked", Float),
                                  Col("notmarked", Float),
                                  Col("testqnno", Int),
                                  Col("subject", Text),
                                  Col("filter", Text),
                              }}))
            .Index({"bank", "qnnumber", "version", "testno", "itemnumber", "optnumber"}),
        Table("swa", Join({QuestionText(),
                           {
                               Col("text", Blob),
                               Col("itemstyle", SmallInt),
                               Col("itemsep", Text),
                               Col("maxscore", Float),
                               Col("passmark", Float),
                               Col("ebelscore", Float),
                               Col("cctscore", Float),
                               Col("feedback", Blob),
                               Col("negfeedback", Blob),
                               Col("answer", Blob),
                           }}))
            .Index({"bank", "qnnumber", "version", "language"}),
        Table("swast", Join({QuestionUse(), ScoredAnswerFigures()}))
            .Index({"bank", "qnnumber", "version", "testno"})
            .Index({"testno"}),
        Table("essay", Join({QuestionText(),
                             {
                                 Col("text", Blob),
                                 Col("itemstyle", SmallInt),
                                 Col("itemsep", Text),
                                 Col("maxscore", Float),
                                 Col("passmark", Float),
                                 Col("ebelscore", Float),
                                 Col("cctscore", Float),
                                 Col("feedback", Blob),
                                 Col("negfeedback", Blob),
                             }}))
            .Index({"bank", "qnnumber", "version", "language"}),
        Table("essayit", Join({QuestionText(),
                               {
                                   Col("itemnumber", SmallInt).NotNull(),
                                   Col("text", Blob),
                                   Col("score", Float),
                                   Col("answer", Blob),
                                   Col("feedback", Blob),
                                   Col("negfeedback", Blob),
                                   Col("status", SmallInt),
                               }}))
            .Index({"bank", "qnnumber", "version", "language", "itemnumber"}),
        Table("essayst", Join({QuestionUse(), ScoredAnswerFigures()}))
            .Index({"bank", "qnnumber", "version", "testno"})
            .Index({"testno"}),
        Table("essayitst", Join({ItemUse(),
                                 {
                                     Col("cands", Int),
                                     Col("facility", Float),
                                     Col("mean", Float),
                                     Col("stddev", Float),
                                     Col("corrcoeff", Float),
                                     Col("testqnno", Int),
                                     Col("subject", Text),
                                     Col("filter", Text),
                                 }}))
            .Index({"bank", "qnnumber", "version", "testno", "itemnumber"}),
        Table("osce",
              {
                  Col("id", Identity),
                  Col("bank", Text).References("banks", "filename", Cascade),
                  Col("examno", Int),
                  Col("qnnumber", Int).NotNull(),
                  Col("version", Int).NotNull(),
                  Col("language", SmallInt).NotNull(),
                  Col("text", Blob),
                  Col("itemstyle", SmallInt),
                  Col("itemsep", Text),
                  Col("stnstyle", SmallInt),
                  Col("maxscore", Float),
                  Col("weightedscore", Float),
                  Col("passmark", Float),
                  Col("doublestn", Text),
                  Col("hborder", SmallInt),
                  Col("stnscore", Text),
                  Col("stntext", Text),
                  Col("printstn", Text),
                  Col("gradescore", Text),
                  Col("gradetext", Text),
                  Col("printgrade", Text),
                  Col("respnumb", SmallInt),
                  Col("respsep", Text),
                  Col("qborder", SmallInt),
                  Col("rborder", SmallInt),
                  Col("respscore", Text),
                  Col("resptext", Text),
                  Col("printresp", Text),
                  Col("qnmaxscore", Float),
                  Col("qnweightedscore", Float),
                  Col("qnpassmark", Float),
                  Col("feedback", Blob),
                  Col("negfeedback", Blob),
                  Col("shorttitle", Text),
                  Col("examiner", Text),
                  Col("roleplayer", Text),
                  Col("personnel", Text),
                  Col("equipment", Text),
                  Col("bonusmarks", Float),
                  Col("hline", SmallInt),
                  Col("hwidth", SmallInt),
                  Col("rline", SmallInt),
                  Col("rwidth", SmallInt),
                  Col("tickbox", Text),
                  Col("tickboxheader", Text),
                  Col("tickboxrp", Text),
                  Col("tickboxheaderrp", Text),
                  Col("importancescore", Text),
                  Col("importancetext", Text),
                  Col("importancedefault", SmallInt),
                  Col("course", Text),
                  Col("objective", Text),
                  Col("domain_no", SmallInt),
                  Col("course_no", SmallInt),
                  Col("skill_no", SmallInt),
                  Col("subject_no", SmallInt),
                  Col("objective_no", SmallInt),
                  Col("predicted", Float),
                  Col("marker", Text),
                  Col("passmarkusesgrade", Text),
                  Col("ebelscore", Float),
                  Col("cctscore", Float),
                  Col("linkedstn", Text),
                  Col("printmap", SmallInt),
                  Col("bankname", Text),
                  Col("banknumber", Int),
                  Col("createdby", Text),
                  Col("changedby", Text),
                  Col("changed", DateTime),
                  Col("comments", Text),
                  Col("created", DateTime),
                  Col("documents", Text),
                  Col("number", Text),
                  Col("skill", Text),
                  Col("stntime", Int),
                  Col("subject_memo", Text),
                  Col("synopsis", Text),
                  Col("title", Text),
                  Col("category", Int),
                  Col("borderlinerating", Float),
              })
            .Index({"bank", "qnnumber", "version", "language"}),
        Table("osceit",
              {
                  Col("id", Identity),
                  Col("bank", Text).References("banks", "filename", Cascade),
                  Col("examno", Int),
                  Col("qnnumber", Int).NotNull(),
                  Col("version", Int).NotNull(),
                  Col("language", Int).NotNull(),
                  Col("itemnumber", Int).NotNull(),
                  Col("text", Blob),
                  Col("score", Float),
                  Col("border", SmallInt),
                  Col("maxscore", Float),
                  Col("weightedscore", Float),
                  Col("passmark", Float),
                  Col("boxsize", SmallInt),
                  Col("respborder", SmallInt),
                  Col("feedback", Blob),
                  Col("negfeedback", Blob),
                  Col("status", SmallInt),
                  Col("borderline", SmallInt),
                  Col("borderwidth", SmallInt),
                  Col("bonusmarks", Float),
                  Col("rline", SmallInt),
                  Col("rwidth", SmallInt),
                  Col("gradetext", Text),
                  Col("gradescore", Text),
                  Col("notickbox", Text),
                  Col("topic", SmallInt),
              })
            .Index({"bank", "qnnumber", "version", "language"}),
        Table("osceresp",
              {
                  Col("id", Identity),
                  Col("bank", Text).References("banks", "filename", Cascade),
                  Col("examno", Int),
                  Col("qnnumber", Int).NotNull(),
                  Col("version", Int).NotNull(),
                  Col("language", Int).NotNull(),
                  Col("itemnumber", Int).NotNull(),
                  Col("responseno", Int).NotNull(),
                  Col("text", Blob),
                  Col("feedback", Blob),
                  Col("negfeedback", Blob),
                  Col("scorelist", Text),
                  Col("textlist", Text),
                  Col("printtext", Text),
                  Col("borderstyle", SmallInt),
                  Col("esspos", Text),
                  Col("essneg", Text),
                  Col("boxsize", SmallInt),
                  Col("borderline", SmallInt),
                  Col("borderwidth", SmallInt),
                  Col("multimark", Text),
                  Col("takelast", Text),
                  Col("initialscore", Float),
                  Col("threshold", Float),
                  Col("kind", SmallInt),
                  Col("importance", SmallInt),
                  Col("firstresp", SmallInt),
                  Col("lastresp", SmallInt),
                  Col("pageno", SmallInt),
                  Col("predefined", SmallInt),
                  Col("scoring", Int),
              })
            .Index({"bank", "qnnumber", "version", "language", "itemnumber", "responseno"},
                   "ix_osceresp_bank_qnnu_vers_lang_item_resp"),
        Table("oscest", Join({QuestionUse(),
                              {
                                  Col("cands", Int),
                                  Col("passed", Int),
                                  Col("mean", Float),
                                  Col("facility", Float),
                                  Col("stddev", Float),
                                  Col("corrcoeff", Float),
                                  Col("testqnno", Int),
                                  Col("subject", Text),
                                  Col("filter", Text),
                                  Col("passmark", Float),
                              }}))
            .Index({"bank", "qnnumber", "version", "testno"})
            .Index({"testno"}),
        Table("osceitst", Join({ItemUse(),
                                {
                                    Col("cands", Int),
                                    Col("passed", Int),
                                    Col("mean", Float),
                                    Col("facility", Float),
                                    Col("stddev", Float),
                                    Col("corrcoeff", Float),
                                    Col("testqnno", Int),
                                    Col("subject", Text),
                                    Col("filter", Text),
                                    Col("sheetno", Int),
                                }}))
            .Index({"bank", "qnnumber", "version", "testno", "itemnumber"}),
        Table("oscerespst", Join({ItemUse(),
                                  {
                                      Col("respnumber", Int).NotNull(),
                                      Col("cands", Int),
                                      Col("passed", Int),
                                      Col("mean", Float),
                                      Col("facility", Float),
                                      Col("stddev", Float),
                                      Col("corrcoeff", Float),
                                      Col("testqnno", Int),
                                      Col("subject", Text),
                                      Col("filter", Text),
                                      Col("sheetno", Int),
                                  }}))
            .Index({"bank", "qnnumber", "version", "testno", "itemnumber", "respnumber"},
                   "ix_oscerespst_bank_qnnu_vers_test_item_resp"),
        Table("exams",
              {
                  Col("rid", Identity),
                  Col("examno", Int).NotNull(),
                  Col("version", Int),
                  Col("examname", Text),
                  Col("examdate", DateTime),
                  Col("lastdate", DateTime),
                  Col("firsttime", DateTime),
                  Col("lasttime", DateTime),
                  Col("description", Text),
                  Col("directory", Text),
                  Col("rubric", Text),
                  Col("style", SmallInt),
                  Col("status", SmallInt),
                  Col("examduration", Int),
                  Col("configuration", Text),
                  Col("qnduration", Int),
                  Col("oneattexam", Text),
                  Col("oneattqn", Text),
                  Col("qnorder", Text),
                  Col("itemorder", Text),
                  Col("qnnavig", Text),
                  Col("kobal", Text),
                  Col("createdate", DateTime),
                  Col("createdby", Text),
                  Col("changedate", DateTime),
                  Col("changedby", Text),
                  Col("audit", Text),
                  Col("auditlog", Text),
                  Col("keepold", Text),
                  Col("startqn", Int),
                  Col("qnnostyle", SmallInt),
                  Col("qnsep", Text),
                  Col("itemnostyle", SmallInt),
                  Col("itemsep", Text),
                  Col("feedback", Text),
                  Col("varelstyle", SmallInt),
                  Col("ignoredates", Text),
                  Col("noofquestions", SmallInt),
                  Col("noofvalidation", SmallInt),
                  Col("validationstart", SmallInt),
                  Col("examweek", Text),
                  Col("inuse", SmallInt),
                  Col("frozen", Text),
                  Col("scanned", Text),
                  Col("sheetdef", Text),
                  Col("clientdef", Text),
                  Col("maxscore", Float),
                  Col("lowweight", Float),
                  Col("highweight", Float),
                  Col("hborder", SmallInt),
                  Col("qborder", SmallInt),
                  Col("rborder", SmallInt),
                  Col("rline", SmallInt),
                  Col("rwidth", SmallInt),
                  Col("respscore", Text),
                  Col("resptext", Text),
                  Col("respprint", Text),
                  Col("stationscore", Text),
                  Col("stationtext", Text),
                  Col("stationprint", Text),
                  Col("gradescore", Text),
                  Col("gradetext", Text),
                  Col("gradeprint", Text),
                  Col("qnmaxscore", Float),
                  Col("qnweightedscore", Float),
                  Col("qnpassmark", Float),
                  Col("stnmaxscore", Float),
                  Col("stnbonusscore", Float),
                  Col("stnweighted", Float),
                  Col("stnpassmark", Float),
                  Col("examscore", Text),
                  Col("examtext", Text),
                  Col("importancescore", Text),
                  Col("importancetext", Text),
                  Col("importancedefault", SmallInt),
                  Col("stnpredicted", Float),
                  Col("stnpassmarkusesgrade", Text),
                  Col("thexamno", SmallInt),
                  Col("passmark", Float),
                  Col("passmarkmethod", SmallInt),
                  Col("passmarkscore", SmallInt),
                  Col("passmarkvalue", Float),
                  Col("passmarksingle", SmallInt),
                  Col("passmarkdouble", SmallInt),
                  Col("newstyle", Text),
                  Col("borderlinerating", Float),
                  Col("rowversion", Int).NotNull().Default("0"),
                  Col("rowchangedby", Text),
                  Col("rowchanged", DateTime),
              })
            .Unique({"examno", "version"}),
        Table("examqn",
              {
                  Col("rid", Identity),
                  Col("examno", Int).NotNull(),
                  Col("examqnno", Int).NotNull(),
                  Col("bankname", Text).NotNull().References("banks", "filename"),
                  Col("bankqnno", Int),
                  Col("bankitemno", Int),
                  Col("version", Int),
                  Col("style", SmallInt),
                  Col("title", Text),
                  Col("synopsis", Text),
                  Col("testqn", Text),
                  Col("exqnno", Int),
                  Col("subtest", Text),
                  Col("insubtest", Text),
                  Col("rowversion", Int).NotNull().Default("0"),
                  Col("rowchangedby", Text),
                  Col("rowchanged", DateTime),
              })
            .Index({"examno", "version"}),
        Table("examitem",
              {
                  Col("rid", Identity),
                  Col("examno", Int).NotNull(),
                  Col("examqnno", Int).NotNull(),
                  Col("itemno", Int).NotNull(),
                  Col("version", Int),
                  Col("style", SmallInt),
                  Col("title", Text),
                  Col("subtest", Text),
                  Col("testqn", Text),
              })
            .Index({"examno", "version"}),
        Table("manifests",
              {
                  Col("rid", Identity),
                  Col("manifestno", Int).NotNull(),
                  Col("manifestversion", Int).NotNull(),
                  Col("manifestname", Text),
                  Col("examdate", DateTime),
                  Col("description", Text),
                  Col("directory", Text),
                  Col("style", SmallInt),
                  Col("status", SmallInt),
                  Col("createdate", DateTime),
                  Col("createdby", Text),
                  Col("changedate", DateTime),
                  Col("changedby", Text),
                  Col("comments", Text),
                  Col("noofexams", SmallInt),
                  Col("noofquestions", SmallInt),
                  Col("nooftestquestions", SmallInt),
                  Col("rowversion", Int).NotNull().Default("0"),
                  Col("rowchangedby", Text),
                  Col("rowchanged", DateTime),
              })
            .Unique({"manifestno", "manifestversion"}),
        Table("manifestex",
              {
                  Col("rid", Identity),
                  Col("manifestno", Int).NotNull(),
                  Col("examno", Int).NotNull(),
                  Col("examorder", Int).NotNull(),
                  Col("version", Int).NotNull(),
                  Col("examname", Text),
                  Col("examdate", DateTime),
                  Col("description", Text),
                  Col("style", SmallInt),
                  Col("noofquestions", SmallInt),
                  Col("nooftestquestions", SmallInt),
              })
            .Index({"manifestno"}),
        Table("cands", ListedPerson()).Index({"examno", "version"}),
        Table("examiners", ListedPerson()).Index({"examno", "version"}),
        Table("candresps",
              {
                  Col("id", Identity),
                  Col("examno", Int).NotNull(),
                  Col("version", Int),
                  Col("candref", Int).NotNull(),
                  Col("qnnumber", Int),
                  Col("sheettype", Int),
                  Col("examinerno", Int),
                  Col("itemnumber", Int),
                  Col("responseno", Int),
                  Col("scanned", SmallInt).NotNull(),
                  Col("responses", Text),
                  Col("score", Float),
                  Col("grade", Text),
                  Col("text", Text),
                  Col("extrafields", Text),
              })
            .Index({"examno", "version"}),
        Table("sheets",
              {
                  Col("rid", Identity),
                  Col("id", Int).NotNull(),
                  Col("filetype", SmallInt).NotNull(),
                  Col("filename", Text).NotNull(),
                  Col("description", Text),
                  Col("title", Text),
                  Col("name", Text),
                  Col("decode", Text),
                  Col("image", Blob),
                  Col("papersize", Int),
                  Col("margintop", Int),
                  Col("marginleft", Int),
                  Col("marginbottom", Int),
                  Col("marginright", Int),
                  Col("omrpos", Int),
                  Col("primaryleft", Int),
                  Col("primarytop", Int),
                  Col("primarytrack", Int),
                  Col("secondarypos", Int),
                  Col("tertiaryacross", Int),
                  Col("tertiarydown", Int),
                  Col("doccode", Int),
                  Col("sheetidlen", Int),
                  Col("candnolen", Int),
                  Col("examinernolen", Int),
                  Col("stationnolen", Int),
                  Col("noofcols", Int),
                  Col("columnwidth", Int),
                  Col("noofspecials", Int),
                  Col("noofquestions", Int),
                  Col("responsesonly", SmallInt),
                  Col("decodelist", Text),
                  Col("scorelist", Text),
                  Col("scoretext", Text),
                  Col("gradelist", Text),
                  Col("gradetext", Text),
                  Col("style", SmallInt),
                  Col("stationheader", SmallInt),
                  Col("examheader", SmallInt),
                  Col("feedbackreport", SmallInt),
                  Col("enhancedscoring", SmallInt),
                  Col("preprinted", SmallInt),
                  Col("specialtitle", Text),
                  Col("specialtext", Text),
                  Col("status", Int).NotNull().Default("0"),
                  Col("trackspi", Int).NotNull().Default("5"),
                  Col("markwidth", Int).NotNull().Default("16"),
                  Col("markheight", Int).NotNull().Default("10"),
                  Col("markstyle", Int).NotNull().Default("1"),
                  Col("trackright", SmallInt).NotNull().Default("1"),
                  Col("primaryaligntrack", Int).NotNull().Default("0"),
                  Col("respoffsetx", Int).NotNull().Default("5"),
                  Col("respoffsety", Int).NotNull().Default("5"),
                  Col("rowversion", Int).NotNull().Default("0"),
                  Col("rowchangedby", Text),
                  Col("rowchanged", DateTime),
              }),
        Table("extrafields",
              {
                  Col("rid", Identity),
                  Col("id", Int).NotNull(),
                  Col("sheetid", Int).NotNull(),
                  Col("name", Text).NotNull(),
                  Col("description", Text),
                  Col("type", Int),
                  Col("size", Int),
                  Col("import", SmallInt),
                  Col("importfield", Text),
                  Col("export", SmallInt),
                  Col("report", SmallInt),
                  Col("analysis", SmallInt),
                  Col("bufferpos", Int),
                  Col("bufferlen", Int),
                  Col("minlength", Int),
                  Col("validation", Int),
              }),
        Table("customreports",
              {
                  Col("rid", Identity),
                  Col("id", Int).NotNull(),
                  Col("sheetid", Int).NotNull(),
                  Col("name", Text).NotNull(),
                  Col("description", Text),
                  Col("type", Int),
              }),
        Table("areas",
              {
                  Col("rid", Identity),         Col("id", Int).NotNull(),  Col("sheetid", Int).NotNull(),
                  Col("number", Int).NotNull(), Col("sheet", Int),         Col("person", Int),
                  Col("sheettype", Int),        Col("name", Text),         Col("question", SmallInt),
                  Col("top", SmallInt),         Col("left", SmallInt),     Col("bottom", SmallInt),
                  Col("right", SmallInt),       Col("bkcolour", Int),      Col("frame", SmallInt),
                  Col("frcolour", Int),         Col("kind", SmallInt),     Col("text", Blob),
                  Col("resptop", SmallInt),     Col("respleft", SmallInt), Col("respbottom", SmallInt),
                  Col("respright", SmallInt),   Col("repeat", SmallInt),   Col("extensible", SmallInt),
                  Col("responseno", SmallInt),
              }),
        Table("pages",
              {
                  Col("rid", Identity),
                  Col("id", Int).NotNull(),
                  Col("sheetid", Int).NotNull(),
                  Col("pageno", Int).NotNull(),
                  Col("title", Text),
                  Col("style", Int),
                  Col("image", Blob),
                  Col("scorelist", Text),
                  Col("scoretext", Text),
                  Col("gradelist", Text),
                  Col("gradetext", Text),
              }),
    };
    // References in the list lead to banks.filename and nowhere else. Rows that belong to an exam,
    // a sheet or a manifest carry just its number, so code that deletes one of these must delete
    // the dependent rows itself. Tables whose reference cascades have an index starting with
    // `bank`, which lets the database find the affected rows when a bank is renamed or deleted.
    // Column names such as `left` and `right` in areas are SQL keywords, so hand-written SQL
    // should quote names, as the views do.
    return tables;
}

// Each view is a name and the query behind it, without the CREATE VIEW around it. There is a
// single text for both backends, so it has to keep to SQL that SQLite and PostgreSQL both
// understand, such as WITH RECURSIVE and names in double quotes. The two views follow the category
// tree in opposite directions: v_qncat from a question's category up to its ancestors, v_cat from
// a category down to its descendants.
const std::vector<TSchemaView> &SchemaViews()
{
    // Example for v_qncat: a question is linked to category 12, whose parent is 3, whose parent is
    // 0, with no category 0. The view gives 12 at distance 0 and 3 at distance 1, then finds
    // nothing more. An inactive category ends the climb, so active ancestors above it do not
    // appear. A category that is its own parent stops at once; a longer cycle, 5 to 8 to 5, stops
    // after distance 100. UNION instead of UNION ALL drops the repeats that two equal links in
    // qncat would give.
    static const std::vector<TSchemaView> views = {
        // Categories of every question with their active ancestors; a question without an active category gives
        // one row whose bank and category columns are empty. The depth bound stops a parent cycle.
        {"v_qncat",
         QStringLiteral(
             R"sql(WITH RECURSIVE "walk" ("qbank", "number", "version", "bank", "catnumber", "itemnumber", "parent", "description", "distance") AS (
    SELECT q."bank", q."number", q."version", c."bank", c."catnumber", l."itemnumber", c."parent", c."description", 0
    FROM "qn" q
    JOIN "qncat" l ON l."bank" = q."bank" AND l."qnnumber" = q."number" AND l."qnversion" = q."version"
    JOIN "cat" c ON c."bank" = l."bank" AND c."catnumber" = l."catnumber" AND c."status" = 1
    UNION ALL
    SELECT w."qbank", w."number", w."version", c."bank", c."catnumber", w."itemnumber", c."parent", c."description", w."distance" + 1
    FROM "walk" w
    JOIN "cat" c ON c."bank" = w."bank" AND c."catnumber" = w."parent" AND c."status" = 1
    WHERE w."distance" < 100 AND w."parent" <> w."catnumber"
)
SELECT "bank", "number", "version", "catnumber", "itemnumber", "parent", "description", "distance" FROM "walk"
UNION
SELECT NULL, q."number", q."version", NULL, NULL, NULL, NULL, 0
FROM "qn" q
WHERE NOT EXISTS (
    SELECT 1 FROM "qncat" l
    JOIN "cat" c ON c."bank" = l."bank" AND c."catnumber" = l."catnumber" AND c."status" = 1
    WHERE l."bank" = q."bank" AND l."qnnumber" = q."number" AND l."qnversion" = q."version"))sql")},
        // Every active category with itself and its active descendants.
        {"v_cat",
         QStringLiteral(R"sql(WITH RECURSIVE "tree" ("bank", "catnumber", "child", "description", "distance") AS (
    SELECT c."bank", c."catnumber", c."catnumber", c."description", 0 FROM "cat" c WHERE c."status" = 1
    UNION ALL
    SELECT t."bank", t."catnumber", c."catnumber", c."description", t."distance" + 1
    FROM "tree" t
    JOIN "cat" c ON c."bank" = t."bank" AND c."parent" = t."child" AND c."catnumber" <> c."parent" AND c."status" = 1
    WHERE t."distance" < 100
)
SELECT DISTINCT "bank", "catnumber", "child", "description", "distance" FROM "tree")sql")},
    };
    // For v_cat, take category 3 with child 12, which has child 20. Category 3 gives children 3,
    // 12 and 20 at distances 0, 1 and 2, category 12 gives 12 and 20, and category 20 gives
    // itself: six rows. The description is the child's, not that of the category in `catnumber`.
    // An inactive category hides everything below it from the categories above. Both queries name
    // columns of cat, and v_qncat also those of qn and qncat, so a renamed column must be changed
    // in them as well.
    return views;
}

// The sums of the item statistics of each question and item, over the item rows of the uses that the question
// statistics table records: what the question list's item means are computed from, one row per item instead of
// every use of it. The triggers keep them for every writer of either table; a write that cannot change what
// counts (an item row of a use not recorded, a use without item rows) leaves them alone. The columns ending in
// "nz" count without the zero values, for lists that leave those out.
const std::vector<TStatisticsSums> &StatisticsSums()
{
    // Each entry names the sums table, the item statistics it adds up, and the question statistics
    // that decide which uses count. Both item tables have all the columns listed in
    // StatisticsSumInputs. Another item table could join only if it had them too: essayitst has no
    // itemdisc, scaitst no facility and osceitst no itemdisc.
    static const std::vector<TStatisticsSums> sums = {
        {"mtfitstsum", "mtfitst", "mtfst"},
        {"emitstsum", "emitst", "emst"},
    };
    return sums;
}

// Lists the thirteen sums with name, type, whether null is forbidden, and the SQL that computes
// each from a group of item rows called `i`. The counts are NOT NULL because COUNT gives 0 when
// there is nothing to count; MIN and SUM give null then, so their columns must accept it. Counts
// and sums of `cands` are BigInt because PostgreSQL returns them as 64-bit numbers, while the
// minimum keeps the Int type of its input.
const std::vector<TStatisticsSumColumn> &StatisticsSumColumns()
{
    // Example with three uses of an item, facility and cands being 0.5 and 20, 0 and 10, null and
    // 30: facilities is 2, facilitiesnz 1, facilitysum 0.5, weightedsum 10, weights 30, weightsnz
    // 20 and mincands 10. The plain mean is 0.5 / 2 = 0.25 and the weighted one 10 / 30; without
    // zeros both are 0.5. A zero adds nothing to a sum, so one sum serves both means and only the
    // divisors come in two forms.
    static const std::vector<TStatisticsSumColumn> columns = {
        {"mincands", Int, false, R"(MIN(i."cands"))", false},
        {"facilities", BigInt, true, R"(COUNT(i."facility"))", true},
        {"facilitiesnz", BigInt, true, R"(COUNT(NULLIF(i."facility", 0)))", false},
        {"facilitysum", Float, false, R"(SUM(i."facility"))", false},
        {"weightedsum", Float, false, R"(SUM(i."facility" * i."cands"))", false},
        {"weights", BigInt, false, R"(SUM(CASE WHEN i."facility" IS NOT NULL THEN i."cands" END))", true},
        {"weightsnz", BigInt, false, R"(SUM(CASE WHEN i."facility" <> 0 THEN i."cands" END))", true},
        {"biserials", BigInt, true, R"(COUNT(i."biserial"))", true},
        {"biserialsnz", BigInt, true, R"(COUNT(NULLIF(i."biserial", 0)))", false},
        {"biserialsum", Float, false, R"(SUM(i."biserial"))", false},
        {"discs", BigInt, true, R"(COUNT(i."itemdisc"))", true},
        {"discsnz", BigInt, true, R"(COUNT(NULLIF(i."itemdisc", 0)))", false},
        {"discsum", Float, false, R"(SUM(i."itemdisc"))", false},
    };
    // The order of the list is the order in which StatisticsSumsTable appends the columns after
    // the key. An expression may use only columns that `i` offers; `biserial` is one that
    // StatisticsSumBiserial makes and that no item table has. A null `cands` drops out of
    // weightedsum and weights alike, so the weighted mean stays consistent, although facilities
    // still counts that use.
    return columns;
}

// Names the columns of an item table that the sums are made from: the item's number, which is part
// of the sums' key, and the four figures that the expressions read. They are the names in the item
// table, hence `pointbiser` and not `biserial`. An expression in StatisticsSumColumns that reads a
// further figure needs its column added here, and that column must exist in both mtfitst and
// emitst.
const QStringList &StatisticsSumInputs()
{
    static const QStringList inputs = {"itemnumber", "cands", "facility", "pointbiser", "itemdisc"};
    return inputs;
}

// Gives the select item that turns the stored `pointbiser` of an item row `t` into the `biserial`
// that the sums read. The row is called `t` here and `i` in the sum expressions, so this belongs
// in an inner query over the item table whose result the outer query names `i`. Changing the name
// after AS breaks the three biserial sums.
QString StatisticsSumBiserial()
{
    // A CASE without ELSE gives null, and COUNT and SUM both skip nulls, so a figure outside the
    // range leaves the count and the sum together. For example, 0.42 and -0.3 are kept, 1.00005 is
    // still kept and enters the sum as it is, and 9.99 becomes null. A stored null also stays
    // null, because the comparison is then not true.
    return QStringLiteral(R"(CASE WHEN ABS(t."pointbiser") <= 1.0001 THEN t."pointbiser" END AS "biserial")");
}

// While a writer that replaces the statistics of many questions in one transaction holds the sums (a row here,
// which it adds and deletes again inside that transaction, so no one else ever sees it; on the server the row
// carries its transaction's number, so that a row left behind by any means holds no other transaction), the
// triggers leave them alone and the writer makes the sums of every question it wrote anew once at its end.
const TSchemaTable &StatisticsSumsHold()
{
    // Kept out of the list in SchemaTables, like the sums tables, so code that goes through that
    // list does not meet it. The single column has no key or index, since the table is normally
    // empty and holds a row only during such a transaction. It is BigInt because PostgreSQL's long
    // form of the transaction number has 64 bits, and NOT NULL, so a holder has to write a value
    // on either backend.
    static const TSchemaTable hold = Table("stsumhold", {Col("holder", BigInt).NotNull()});
    return hold;
}

// Builds the description of one sums table. The entries of StatisticsSums differ only in the
// table's name, taken from the argument; the columns are the same for each: four that identify the
// item, then the thirteen sums, seventeen in all. It returns a new value on each call instead of a
// shared list, so the caller owns the result and may change it.
TSchemaTable StatisticsSumsTable(const TStatisticsSums &sums)
{
    // The key has no testno, because a row adds up all counted uses of an item. All four columns
    // are required, whereas mtfitst accepts a null question number, version or item number; such
    // an item row can have no row here. No reference to banks is declared either, so renaming or
    // deleting a bank does not cascade into this table directly.
    std::vector<TSchemaColumn> columns = {
        Col("bank", Text).NotNull(),
        Col("qnnumber", Int).NotNull(),
        Col("version", Int).NotNull(),
        Col("itemnumber", Int).NotNull(),
    };
    // Taking the columns from the same list that holds the expressions keeps the table and its
    // computation in step: a sum added there appears here without a further change. Databases that
    // already have the table still need a numbered script to add the column.
    for (const TStatisticsSumColumn &sum : StatisticsSumColumns()) {
        Col column(sum.Name, sum.Type);
        // Applies to the counts alone, for example facilities but not facilitysum. An item whose
        // uses all lack a facility then has 0 in the first and null in the second, which lets a
        // reader tell an absent mean from a mean of zero.
        if (sum.NotNull)
            column.NotNull();
        // The Col is converted to a TSchemaColumn here, which copies it, so the conversion has to
        // come after NotNull has been applied.
        columns.push_back(column);
    }
    // The list is moved into the table and must not be used after this line. Any further column
    // has to be added before it.
    Table table(sums.Table, std::move(columns));
    // With this order of the key, the items of one version of a question lie next to each other,
    // so a search by bank, question and version reads one stretch of the table. Without the
    // separate row storage SQLite finds the sums in the key itself, with no second lookup. The
    // last call returns a reference to the local table, but the return type makes it convert to a
    // copy before the local object ends.
    return table.Key({"bank", "qnnumber", "version", "itemnumber"}).WithoutRowId();
}
