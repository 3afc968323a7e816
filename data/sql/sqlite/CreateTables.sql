-- Tollhaven database schema, embedded database.
-- Creates whatever is missing and leaves existing tables and rows alone, so it can run on a complete database.
-- Text columns compare without regard to case (NOCASE); dates are text "yyyy-MM-dd HH:mm:ss.zzz" in local time;
-- flags are 0/1; rich text and pictures are binary. Tables without a natural key carry a row id "rid".
-- The first administrator is added by the program together with this script, because its password is hashed.

CREATE TABLE IF NOT EXISTS "version" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "date" TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%f','now','localtime')),
    "module" TEXT COLLATE NOCASE NOT NULL,
    "version" INTEGER NOT NULL,
    "installed" TEXT COLLATE NOCASE
);
CREATE UNIQUE INDEX IF NOT EXISTS "ux_version_module_version" ON "version" ("module", "version");

CREATE TABLE IF NOT EXISTS "admin" (
    "rid" INTEGER PRIMARY KEY AUTOINCREMENT,
    "username" TEXT COLLATE NOCASE NOT NULL,
    "password" TEXT COLLATE NOCASE,
    "level" INTEGER,
    "description" TEXT COLLATE NOCASE,
    "status" INTEGER,
    "changedby" TEXT COLLATE NOCASE,
    "changeddate" TEXT,
    "expirycycle" INTEGER,
    "expirydate" TEXT,
    "edituser" INTEGER,
    "createbank" INTEGER,
    "viewbank" INTEGER,
    "modifybank" INTEGER,
    "deletebank" INTEGER,
    "createqn" INTEGER,
    "viewqn" INTEGER,
    "modifyqn" INTEGER,
    "deleteqn" INTEGER,
    "createexam" INTEGER,
    "viewexam" INTEGER,
    "modifyexam" INTEGER,
    "deleteexam" INTEGER,
    "master" INTEGER,
    "logincount" INTEGER DEFAULT 0,
    "configuration" TEXT COLLATE NOCASE,
    "backup" INTEGER,
    "rowversion" INTEGER NOT NULL DEFAULT 0,
    "rowchangedby" TEXT COLLATE NOCASE,
    "rowchanged" TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS "ux_admin_username" ON "admin" ("username");

CREATE TABLE IF NOT EXISTS "audit" (
    "datetime" TEXT,
    "username" TEXT COLLATE NOCASE,
    "comment" TEXT COLLATE NOCASE,
    "examno" INTEGER,
    "bankname" TEXT COLLATE NOCASE,
    "id" INTEGER PRIMARY KEY AUTOINCREMENT
);
CREATE INDEX IF NOT EXISTS "ix_audit_bankname" ON "audit" ("bankname");
CREATE INDEX IF NOT EXISTS "ix_audit_examno" ON "audit" ("examno");

CREATE TABLE IF NOT EXISTS "userconfig" (
    "rid" INTEGER PRIMARY KEY AUTOINCREMENT,
    "configroot" TEXT COLLATE NOCASE,
    "configsection" TEXT COLLATE NOCASE,
    "configkey" TEXT COLLATE NOCASE,
    "configvalue" TEXT COLLATE NOCASE,
    "rowversion" INTEGER NOT NULL DEFAULT 0,
    "rowchangedby" TEXT COLLATE NOCASE,
    "rowchanged" TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS "ux_userconfig_configroot_configsection_configkey" ON "userconfig" ("configroot", "configsection", "configkey");

CREATE TABLE IF NOT EXISTS "login" (
    "rid" INTEGER PRIMARY KEY AUTOINCREMENT,
    "windowsname" TEXT COLLATE NOCASE,
    "computername" TEXT COLLATE NOCASE,
    "username" TEXT COLLATE NOCASE,
    "login" TEXT,
    "logout" TEXT,
    "configuration" TEXT COLLATE NOCASE
);

CREATE TABLE IF NOT EXISTS "config" (
    "rid" INTEGER PRIMARY KEY AUTOINCREMENT,
    "record" INTEGER,
    "configuration" TEXT COLLATE NOCASE
);

CREATE TABLE IF NOT EXISTS "locks" (
    "type" TEXT COLLATE NOCASE NOT NULL,
    "object" TEXT COLLATE NOCASE NOT NULL,
    "lockedby" TEXT COLLATE NOCASE NOT NULL,
    "lockedon" TEXT NOT NULL,
    "lockedsession" TEXT COLLATE NOCASE,
    PRIMARY KEY ("type", "object")
);

-- The program sessions that hold locks: a random identity, what a program of the same machine needs to see
-- whether the session still runs, and the lease the session renews (in the database's own time, UTC).
CREATE TABLE IF NOT EXISTS "locksessions" (
    "session" TEXT COLLATE NOCASE NOT NULL PRIMARY KEY,
    "host" TEXT COLLATE NOCASE,
    "machine" TEXT COLLATE NOCASE,
    "boot" TEXT COLLATE NOCASE,
    "pidns" TEXT COLLATE NOCASE,
    "pid" INTEGER,
    "pidstart" INTEGER,
    "lease" INTEGER NOT NULL,
    "renewed" TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS "banks" (
    "filename" TEXT COLLATE NOCASE NOT NULL,
    "name" TEXT COLLATE NOCASE,
    "description" TEXT COLLATE NOCASE,
    "datadirectory" TEXT COLLATE NOCASE,
    "status" INTEGER,
    "created" TEXT,
    "createdby" TEXT COLLATE NOCASE,
    "changed" TEXT,
    "changedby" TEXT COLLATE NOCASE,
    "audit" TEXT COLLATE NOCASE,
    "auditlog" TEXT COLLATE NOCASE,
    "keepold" TEXT COLLATE NOCASE,
    "qnstyle" INTEGER,
    "qnnumbering" INTEGER,
    "itemnumbering" INTEGER,
    "qnsep" TEXT COLLATE NOCASE,
    "itemsep" TEXT COLLATE NOCASE,
    "numitems" INTEGER,
    "correct" REAL,
    "incorrect" REAL,
    "void" REAL,
    "hborder" INTEGER,
    "qborder" INTEGER,
    "rborder" INTEGER,
    "respscore" TEXT COLLATE NOCASE,
    "resptext" TEXT COLLATE NOCASE,
    "respprint" TEXT COLLATE NOCASE,
    "stationscore" TEXT COLLATE NOCASE,
    "stationtext" TEXT COLLATE NOCASE,
    "stationprint" TEXT COLLATE NOCASE,
    "gradescore" TEXT COLLATE NOCASE,
    "gradetext" TEXT COLLATE NOCASE,
    "gradeprint" TEXT COLLATE NOCASE,
    "qnmaxscore" REAL,
    "qnweightedscore" REAL,
    "qnpassmark" REAL,
    "numoptions" INTEGER,
    "importancescore" TEXT COLLATE NOCASE,
    "importancetext" TEXT COLLATE NOCASE,
    "importancedefault" INTEGER,
    "configuration" TEXT COLLATE NOCASE,
    "borderlinerating" REAL,
    "rowversion" INTEGER NOT NULL DEFAULT 0,
    "rowchangedby" TEXT COLLATE NOCASE,
    "rowchanged" TEXT,
    PRIMARY KEY ("filename")
);

CREATE TABLE IF NOT EXISTS "qn" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "number" INTEGER NOT NULL,
    "version" INTEGER NOT NULL DEFAULT -1,
    "style" INTEGER,
    "title" TEXT COLLATE NOCASE,
    "synopsis" TEXT COLLATE NOCASE,
    "comments" TEXT COLLATE NOCASE,
    "created" TEXT,
    "createdby" TEXT COLLATE NOCASE,
    "changed" TEXT,
    "changedby" TEXT COLLATE NOCASE,
    "changes" TEXT COLLATE NOCASE,
    "skill" TEXT COLLATE NOCASE,
    "documents" TEXT COLLATE NOCASE,
    "qntime" INTEGER,
    "status" INTEGER,
    "userst" INTEGER,
    "export" INTEGER,
    "exam" INTEGER,
    "locked" TEXT COLLATE NOCASE,
    "crossref" TEXT COLLATE NOCASE,
    "subject_memo" TEXT COLLATE NOCASE,
    "writercode" TEXT COLLATE NOCASE,
    "accessno" TEXT COLLATE NOCASE,
    "stage2ref" TEXT COLLATE NOCASE,
    "proofreadingqa" TEXT COLLATE NOCASE,
    "syllabusqa" TEXT COLLATE NOCASE,
    "structuralqa" TEXT COLLATE NOCASE,
    "personnel" TEXT COLLATE NOCASE,
    "equipment" TEXT COLLATE NOCASE,
    "course" TEXT COLLATE NOCASE,
    "objective" TEXT COLLATE NOCASE,
    "domain_no" INTEGER,
    "course_no" INTEGER,
    "skill_no" INTEGER,
    "subject_no" INTEGER,
    "objective_no" INTEGER,
    "flags" INTEGER,
    "rowversion" INTEGER NOT NULL DEFAULT 0,
    "rowchangedby" TEXT COLLATE NOCASE,
    "rowchanged" TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS "ux_qn_bank_number_version" ON "qn" ("bank", "number", "version");

CREATE TABLE IF NOT EXISTS "cat" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "catnumber" INTEGER NOT NULL,
    "catlevel" INTEGER,
    "catorder" INTEGER,
    "parent" INTEGER,
    "description" TEXT COLLATE NOCASE,
    "status" INTEGER,
    "rowversion" INTEGER NOT NULL DEFAULT 0,
    "rowchangedby" TEXT COLLATE NOCASE,
    "rowchanged" TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS "ux_cat_bank_catnumber" ON "cat" ("bank", "catnumber");

CREATE TABLE IF NOT EXISTS "qncat" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "qnversion" INTEGER NOT NULL,
    "catnumber" INTEGER NOT NULL,
    "itemnumber" INTEGER
);
CREATE INDEX IF NOT EXISTS "ix_qncat_bank_qnnumber_qnversion_catnumber_itemnumber" ON "qncat" ("bank", "qnnumber", "qnversion", "catnumber", "itemnumber");
CREATE INDEX IF NOT EXISTS "ix_qncat_bank_catnumber" ON "qncat" ("bank", "catnumber");

CREATE TABLE IF NOT EXISTS "qnqn" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber1" INTEGER NOT NULL,
    "qnversion1" INTEGER NOT NULL,
    "qnnumber2" INTEGER NOT NULL,
    "link" INTEGER
);
CREATE INDEX IF NOT EXISTS "ix_qnqn_bank_qnnumber1_qnversion1_qnnumber2" ON "qnqn" ("bank", "qnnumber1", "qnversion1", "qnnumber2");

CREATE TABLE IF NOT EXISTS "kwd" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "qnversion" INTEGER NOT NULL,
    "keyword" TEXT COLLATE NOCASE,
    "itemnumber" INTEGER
);
CREATE INDEX IF NOT EXISTS "ix_kwd_bank_qnnumber_qnversion_keyword_itemnumber" ON "kwd" ("bank", "qnnumber", "qnversion", "keyword", "itemnumber");

CREATE TABLE IF NOT EXISTS "objective" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "number" INTEGER,
    "description" TEXT COLLATE NOCASE,
    "objlevel" INTEGER,
    "parent" INTEGER,
    "percent" REAL,
    "weight" INTEGER,
    "deleted" TEXT COLLATE NOCASE,
    "rowversion" INTEGER NOT NULL DEFAULT 0,
    "rowchangedby" TEXT COLLATE NOCASE,
    "rowchanged" TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS "ux_objective_bank_objlevel_number" ON "objective" ("bank", "objlevel", "number");

CREATE TABLE IF NOT EXISTS "qnobjective" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "qnversion" INTEGER NOT NULL,
    "itemnumber" INTEGER NOT NULL,
    "courseref" INTEGER NOT NULL,
    "objlevel" INTEGER NOT NULL,
    "objnumber" INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS "ix_qnobjective_bank_qnnumber_qnversion_itemnumber" ON "qnobjective" ("bank", "qnnumber", "qnversion", "itemnumber");

CREATE TABLE IF NOT EXISTS "sca" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "language" INTEGER NOT NULL,
    "answer" INTEGER,
    "text" BLOB,
    "itemstyle" INTEGER,
    "itemsep" TEXT COLLATE NOCASE,
    "correct" REAL,
    "incorrect" REAL,
    "void" REAL,
    "feedback" BLOB,
    "negfeedback" BLOB,
    "columns" INTEGER,
    "layout" INTEGER,
    "passmark" REAL,
    "ebelscore" REAL,
    "cctscore" REAL
);
CREATE INDEX IF NOT EXISTS "ix_sca_bank_qnnumber_version_language" ON "sca" ("bank", "qnnumber", "version", "language");

CREATE TABLE IF NOT EXISTS "scait" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "language" INTEGER NOT NULL,
    "itemnumber" INTEGER NOT NULL,
    "text" BLOB,
    "score" REAL,
    "feedback" BLOB,
    "negfeedback" BLOB,
    "hottop" INTEGER,
    "hotleft" INTEGER,
    "hotbottom" INTEGER,
    "hotright" INTEGER,
    "image" BLOB,
    "status" INTEGER
);
CREATE INDEX IF NOT EXISTS "ix_scait_bank_qnnumber_version_language_itemnumber" ON "scait" ("bank", "qnnumber", "version", "language", "itemnumber");

CREATE TABLE IF NOT EXISTS "scast" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "testno" INTEGER NOT NULL,
    "testdate" TEXT,
    "testname" TEXT COLLATE NOCASE,
    "correct" INTEGER,
    "cands" INTEGER,
    "mean" REAL,
    "stddev" REAL,
    "testpcmean" REAL,
    "itemdisc" REAL,
    "pointbiser" REAL,
    "facility" REAL,
    "pentile1" REAL,
    "pentile2" REAL,
    "pentile3" REAL,
    "pentile4" REAL,
    "pentile5" REAL,
    "testqnno" INTEGER,
    "subject" TEXT COLLATE NOCASE,
    "filter" TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS "ix_scast_bank_qnnumber_version_testno" ON "scast" ("bank", "qnnumber", "version", "testno");
CREATE INDEX IF NOT EXISTS "ix_scast_testno" ON "scast" ("testno");

CREATE TABLE IF NOT EXISTS "scaitst" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "testno" INTEGER NOT NULL,
    "itemnumber" INTEGER NOT NULL,
    "cands" INTEGER,
    "thisresp" INTEGER,
    "topthird" INTEGER,
    "midthird" INTEGER,
    "lowthird" INTEGER,
    "testmean" REAL,
    "testpcmean" REAL,
    "itemdisc" REAL,
    "testqnno" INTEGER,
    "subject" TEXT COLLATE NOCASE,
    "filter" TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS "ix_scaitst_bank_qnnumber_version_testno_itemnumber" ON "scaitst" ("bank", "qnnumber", "version", "testno", "itemnumber");

CREATE TABLE IF NOT EXISTS "mtf" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "language" INTEGER NOT NULL,
    "text" BLOB,
    "itemstyle" INTEGER,
    "itemsep" TEXT COLLATE NOCASE,
    "correct" REAL,
    "incorrect" REAL,
    "void" REAL,
    "feedback" BLOB,
    "negfeedback" BLOB,
    "columns" INTEGER,
    "layout" INTEGER,
    "passmark" REAL,
    "ebelscore" REAL,
    "cctscore" REAL
);
CREATE INDEX IF NOT EXISTS "ix_mtf_bank_qnnumber_version_language" ON "mtf" ("bank", "qnnumber", "version", "language");

CREATE TABLE IF NOT EXISTS "mtfit" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "language" INTEGER NOT NULL,
    "itemnumber" INTEGER NOT NULL,
    "text" BLOB,
    "score" REAL,
    "answer" INTEGER,
    "correct" REAL,
    "incorrect" REAL,
    "void" REAL,
    "feedback" BLOB,
    "negfeedback" BLOB,
    "status" INTEGER
);
CREATE INDEX IF NOT EXISTS "ix_mtfit_bank_qnnumber_version_language_itemnumber" ON "mtfit" ("bank", "qnnumber", "version", "language", "itemnumber");

CREATE TABLE IF NOT EXISTS "mtfst" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "testno" INTEGER NOT NULL,
    "testdate" TEXT,
    "testname" TEXT COLLATE NOCASE,
    "cands" INTEGER,
    "mean" REAL,
    "stddev" REAL,
    "qncorr" REAL,
    "testqnno" INTEGER,
    "subject" TEXT COLLATE NOCASE,
    "filter" TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS "ix_mtfst_bank_qnnumber_version_testno" ON "mtfst" ("bank", "qnnumber", "version", "testno");
CREATE INDEX IF NOT EXISTS "ix_mtfst_testno" ON "mtfst" ("testno");

CREATE TABLE IF NOT EXISTS "mtfitst" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER,
    "version" INTEGER,
    "testno" INTEGER,
    "itemnumber" INTEGER,
    "cands" INTEGER,
    "correct" INTEGER,
    "candsmulti" INTEGER,
    "candsblank" INTEGER,
    "candsdontknow" INTEGER,
    "candsfalse" INTEGER,
    "candstrue" INTEGER,
    "topthirdright" INTEGER,
    "midthirdright" INTEGER,
    "lowthirdright" INTEGER,
    "topthirdwrong" INTEGER,
    "midthirdwrong" INTEGER,
    "lowthirdwrong" INTEGER,
    "topthirdvoid" INTEGER,
    "midthirdvoid" INTEGER,
    "lowthirdvoid" INTEGER,
    "testmeanright" REAL,
    "testmeanwrong" REAL,
    "testmeanvoid" REAL,
    "itemdisc" REAL,
    "pointbiser" REAL,
    "facility" REAL,
    "pentile1" REAL,
    "pentile2" REAL,
    "pentile3" REAL,
    "pentile4" REAL,
    "pentile5" REAL,
    "testpcmeandk" REAL,
    "testpcmeanfalse" REAL,
    "testpcmeantrue" REAL,
    "itemdiscdk" REAL,
    "itemdiscfalse" REAL,
    "itemdisctrue" REAL,
    "testqnno" INTEGER,
    "subject" TEXT COLLATE NOCASE,
    "filter" TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS "ix_mtfitst_bank_qnnumber_version_testno_itemnumber" ON "mtfitst" ("bank", "qnnumber", "version", "testno", "itemnumber");

CREATE TABLE IF NOT EXISTS "stf" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "language" INTEGER NOT NULL,
    "text" BLOB,
    "itemstyle" INTEGER,
    "itemsep" TEXT COLLATE NOCASE,
    "correct" REAL,
    "incorrect" REAL,
    "void" REAL,
    "answer" INTEGER,
    "feedback" BLOB,
    "negfeedback" BLOB,
    "columns" INTEGER,
    "layout" INTEGER,
    "passmark" REAL,
    "ebelscore" REAL,
    "cctscore" REAL
);
CREATE INDEX IF NOT EXISTS "ix_stf_bank_qnnumber_version_language" ON "stf" ("bank", "qnnumber", "version", "language");

CREATE TABLE IF NOT EXISTS "stfst" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "testno" INTEGER NOT NULL,
    "testdate" TEXT,
    "testname" TEXT COLLATE NOCASE,
    "cands" INTEGER,
    "mean" REAL,
    "stddev" REAL,
    "correct" INTEGER,
    "candsmulti" INTEGER,
    "candsblank" INTEGER,
    "candsdontknow" INTEGER,
    "candsfalse" INTEGER,
    "candstrue" INTEGER,
    "topthirdright" INTEGER,
    "midthirdright" INTEGER,
    "lowthirdright" INTEGER,
    "topthirdwrong" INTEGER,
    "midthirdwrong" INTEGER,
    "lowthirdwrong" INTEGER,
    "topthirdvoid" INTEGER,
    "midthirdvoid" INTEGER,
    "lowthirdvoid" INTEGER,
    "testmeanright" REAL,
    "testmeanwrong" REAL,
    "testmeanvoid" REAL,
    "itemdisc" REAL,
    "pointbiser" REAL,
    "facility" REAL,
    "pentile1" REAL,
    "pentile2" REAL,
    "pentile3" REAL,
    "pentile4" REAL,
    "pentile5" REAL,
    "testpcmeandk" REAL,
    "testpcmeanfalse" REAL,
    "testpcmeantrue" REAL,
    "itemdiscdk" REAL,
    "itemdiscfalse" REAL,
    "itemdisctrue" REAL,
    "testqnno" INTEGER,
    "subject" TEXT COLLATE NOCASE,
    "filter" TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS "ix_stfst_bank_qnnumber_version_testno" ON "stfst" ("bank", "qnnumber", "version", "testno");
CREATE INDEX IF NOT EXISTS "ix_stfst_testno" ON "stfst" ("testno");

CREATE TABLE IF NOT EXISTS "em" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "language" INTEGER NOT NULL,
    "text" BLOB,
    "itemstyle" INTEGER,
    "itemsep" TEXT COLLATE NOCASE,
    "feedback" BLOB,
    "negfeedback" BLOB,
    "columns" INTEGER,
    "layout" INTEGER
);
CREATE INDEX IF NOT EXISTS "ix_em_bank_qnnumber_version_language" ON "em" ("bank", "qnnumber", "version", "language");

CREATE TABLE IF NOT EXISTS "emit" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "language" INTEGER NOT NULL,
    "itemnumber" INTEGER NOT NULL,
    "text" BLOB,
    "score" REAL,
    "feedback" BLOB,
    "negfeedback" BLOB,
    "answer" INTEGER,
    "correct" REAL,
    "incorrect" REAL,
    "void" REAL,
    "status" INTEGER,
    "passmark" REAL,
    "ebelscore" REAL,
    "cctscore" REAL
);
CREATE INDEX IF NOT EXISTS "ix_emit_bank_qnnumber_version_language_itemnumber" ON "emit" ("bank", "qnnumber", "version", "language", "itemnumber");

CREATE TABLE IF NOT EXISTS "emresp" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "language" INTEGER NOT NULL,
    "itemnumber" INTEGER NOT NULL,
    "responseno" INTEGER NOT NULL,
    "correct" INTEGER,
    "marked" REAL,
    "notmarked" REAL
);
CREATE INDEX IF NOT EXISTS "ix_emresp_bank_qnnu_vers_lang_item_resp" ON "emresp" ("bank", "qnnumber", "version", "language", "itemnumber", "responseno");

CREATE TABLE IF NOT EXISTS "emop" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "language" INTEGER NOT NULL,
    "optnumber" INTEGER NOT NULL,
    "text" BLOB
);
CREATE INDEX IF NOT EXISTS "ix_emop_bank_qnnumber_version_language_optnumber" ON "emop" ("bank", "qnnumber", "version", "language", "optnumber");

CREATE TABLE IF NOT EXISTS "emst" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "testno" INTEGER NOT NULL,
    "testdate" TEXT,
    "testname" TEXT COLLATE NOCASE,
    "cands" INTEGER,
    "mean" REAL,
    "stddev" REAL,
    "testqnno" INTEGER,
    "subject" TEXT COLLATE NOCASE,
    "filter" TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS "ix_emst_bank_qnnumber_version_testno" ON "emst" ("bank", "qnnumber", "version", "testno");
CREATE INDEX IF NOT EXISTS "ix_emst_testno" ON "emst" ("testno");

CREATE TABLE IF NOT EXISTS "emitst" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "testno" INTEGER NOT NULL,
    "itemnumber" INTEGER NOT NULL,
    "cands" INTEGER,
    "correct" INTEGER,
    "itemdisc" REAL,
    "pointbiser" REAL,
    "facility" REAL,
    "pentile1" REAL,
    "pentile2" REAL,
    "pentile3" REAL,
    "pentile4" REAL,
    "pentile5" REAL,
    "testqnno" INTEGER,
    "subject" TEXT COLLATE NOCASE,
    "filter" TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS "ix_emitst_bank_qnnumber_version_testno_itemnumber" ON "emitst" ("bank", "qnnumber", "version", "testno", "itemnumber");

CREATE TABLE IF NOT EXISTS "emopst" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "testno" INTEGER NOT NULL,
    "itemnumber" INTEGER NOT NULL,
    "optnumber" INTEGER NOT NULL,
    "cands" INTEGER,
    "thisresp" INTEGER,
    "topthird" INTEGER,
    "midthird" INTEGER,
    "lowthird" INTEGER,
    "testmean" REAL,
    "testpcmean" REAL,
    "itemdisc" REAL,
    "correct" TEXT COLLATE NOCASE,
    "marked" REAL,
    "notmarked" REAL,
    "testqnno" INTEGER,
    "subject" TEXT COLLATE NOCASE,
    "filter" TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS "ix_emopst_bank_qnnumber_version_testno_itemnumber_optnumber" ON "emopst" ("bank", "qnnumber", "version", "testno", "itemnumber", "optnumber");

CREATE TABLE IF NOT EXISTS "swa" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "language" INTEGER NOT NULL,
    "text" BLOB,
    "itemstyle" INTEGER,
    "itemsep" TEXT COLLATE NOCASE,
    "maxscore" REAL,
    "passmark" REAL,
    "ebelscore" REAL,
    "cctscore" REAL,
    "feedback" BLOB,
    "negfeedback" BLOB,
    "answer" BLOB
);
CREATE INDEX IF NOT EXISTS "ix_swa_bank_qnnumber_version_language" ON "swa" ("bank", "qnnumber", "version", "language");

CREATE TABLE IF NOT EXISTS "swast" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "testno" INTEGER NOT NULL,
    "testdate" TEXT,
    "testname" TEXT COLLATE NOCASE,
    "correct" INTEGER,
    "cands" INTEGER,
    "mean" REAL,
    "passed" INTEGER,
    "facility" REAL,
    "stddev" REAL,
    "corrcoeff" REAL,
    "testqnno" INTEGER,
    "subject" TEXT COLLATE NOCASE,
    "filter" TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS "ix_swast_bank_qnnumber_version_testno" ON "swast" ("bank", "qnnumber", "version", "testno");
CREATE INDEX IF NOT EXISTS "ix_swast_testno" ON "swast" ("testno");

CREATE TABLE IF NOT EXISTS "essay" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "language" INTEGER NOT NULL,
    "text" BLOB,
    "itemstyle" INTEGER,
    "itemsep" TEXT COLLATE NOCASE,
    "maxscore" REAL,
    "passmark" REAL,
    "ebelscore" REAL,
    "cctscore" REAL,
    "feedback" BLOB,
    "negfeedback" BLOB
);
CREATE INDEX IF NOT EXISTS "ix_essay_bank_qnnumber_version_language" ON "essay" ("bank", "qnnumber", "version", "language");

CREATE TABLE IF NOT EXISTS "essayit" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "language" INTEGER NOT NULL,
    "itemnumber" INTEGER NOT NULL,
    "text" BLOB,
    "score" REAL,
    "answer" BLOB,
    "feedback" BLOB,
    "negfeedback" BLOB,
    "status" INTEGER
);
CREATE INDEX IF NOT EXISTS "ix_essayit_bank_qnnumber_version_language_itemnumber" ON "essayit" ("bank", "qnnumber", "version", "language", "itemnumber");

CREATE TABLE IF NOT EXISTS "essayst" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "testno" INTEGER NOT NULL,
    "testdate" TEXT,
    "testname" TEXT COLLATE NOCASE,
    "correct" INTEGER,
    "cands" INTEGER,
    "mean" REAL,
    "passed" INTEGER,
    "facility" REAL,
    "stddev" REAL,
    "corrcoeff" REAL,
    "testqnno" INTEGER,
    "subject" TEXT COLLATE NOCASE,
    "filter" TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS "ix_essayst_bank_qnnumber_version_testno" ON "essayst" ("bank", "qnnumber", "version", "testno");
CREATE INDEX IF NOT EXISTS "ix_essayst_testno" ON "essayst" ("testno");

CREATE TABLE IF NOT EXISTS "essayitst" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "testno" INTEGER NOT NULL,
    "itemnumber" INTEGER NOT NULL,
    "cands" INTEGER,
    "facility" REAL,
    "mean" REAL,
    "stddev" REAL,
    "corrcoeff" REAL,
    "testqnno" INTEGER,
    "subject" TEXT COLLATE NOCASE,
    "filter" TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS "ix_essayitst_bank_qnnumber_version_testno_itemnumber" ON "essayitst" ("bank", "qnnumber", "version", "testno", "itemnumber");

CREATE TABLE IF NOT EXISTS "osce" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "examno" INTEGER,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "language" INTEGER NOT NULL,
    "text" BLOB,
    "itemstyle" INTEGER,
    "itemsep" TEXT COLLATE NOCASE,
    "stnstyle" INTEGER,
    "maxscore" REAL,
    "weightedscore" REAL,
    "passmark" REAL,
    "doublestn" TEXT COLLATE NOCASE,
    "hborder" INTEGER,
    "stnscore" TEXT COLLATE NOCASE,
    "stntext" TEXT COLLATE NOCASE,
    "printstn" TEXT COLLATE NOCASE,
    "gradescore" TEXT COLLATE NOCASE,
    "gradetext" TEXT COLLATE NOCASE,
    "printgrade" TEXT COLLATE NOCASE,
    "respnumb" INTEGER,
    "respsep" TEXT COLLATE NOCASE,
    "qborder" INTEGER,
    "rborder" INTEGER,
    "respscore" TEXT COLLATE NOCASE,
    "resptext" TEXT COLLATE NOCASE,
    "printresp" TEXT COLLATE NOCASE,
    "qnmaxscore" REAL,
    "qnweightedscore" REAL,
    "qnpassmark" REAL,
    "feedback" BLOB,
    "negfeedback" BLOB,
    "shorttitle" TEXT COLLATE NOCASE,
    "examiner" TEXT COLLATE NOCASE,
    "roleplayer" TEXT COLLATE NOCASE,
    "personnel" TEXT COLLATE NOCASE,
    "equipment" TEXT COLLATE NOCASE,
    "bonusmarks" REAL,
    "hline" INTEGER,
    "hwidth" INTEGER,
    "rline" INTEGER,
    "rwidth" INTEGER,
    "tickbox" TEXT COLLATE NOCASE,
    "tickboxheader" TEXT COLLATE NOCASE,
    "tickboxrp" TEXT COLLATE NOCASE,
    "tickboxheaderrp" TEXT COLLATE NOCASE,
    "importancescore" TEXT COLLATE NOCASE,
    "importancetext" TEXT COLLATE NOCASE,
    "importancedefault" INTEGER,
    "course" TEXT COLLATE NOCASE,
    "objective" TEXT COLLATE NOCASE,
    "domain_no" INTEGER,
    "course_no" INTEGER,
    "skill_no" INTEGER,
    "subject_no" INTEGER,
    "objective_no" INTEGER,
    "predicted" REAL,
    "marker" TEXT COLLATE NOCASE,
    "passmarkusesgrade" TEXT COLLATE NOCASE,
    "ebelscore" REAL,
    "cctscore" REAL,
    "linkedstn" TEXT COLLATE NOCASE,
    "printmap" INTEGER,
    "bankname" TEXT COLLATE NOCASE,
    "banknumber" INTEGER,
    "createdby" TEXT COLLATE NOCASE,
    "changedby" TEXT COLLATE NOCASE,
    "changed" TEXT,
    "comments" TEXT COLLATE NOCASE,
    "created" TEXT,
    "documents" TEXT COLLATE NOCASE,
    "number" TEXT COLLATE NOCASE,
    "skill" TEXT COLLATE NOCASE,
    "stntime" INTEGER,
    "subject_memo" TEXT COLLATE NOCASE,
    "synopsis" TEXT COLLATE NOCASE,
    "title" TEXT COLLATE NOCASE,
    "category" INTEGER,
    "borderlinerating" REAL
);
CREATE INDEX IF NOT EXISTS "ix_osce_bank_qnnumber_version_language" ON "osce" ("bank", "qnnumber", "version", "language");

CREATE TABLE IF NOT EXISTS "osceit" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "examno" INTEGER,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "language" INTEGER NOT NULL,
    "itemnumber" INTEGER NOT NULL,
    "text" BLOB,
    "score" REAL,
    "border" INTEGER,
    "maxscore" REAL,
    "weightedscore" REAL,
    "passmark" REAL,
    "boxsize" INTEGER,
    "respborder" INTEGER,
    "feedback" BLOB,
    "negfeedback" BLOB,
    "status" INTEGER,
    "borderline" INTEGER,
    "borderwidth" INTEGER,
    "bonusmarks" REAL,
    "rline" INTEGER,
    "rwidth" INTEGER,
    "gradetext" TEXT COLLATE NOCASE,
    "gradescore" TEXT COLLATE NOCASE,
    "notickbox" TEXT COLLATE NOCASE,
    "topic" INTEGER
);
CREATE INDEX IF NOT EXISTS "ix_osceit_bank_qnnumber_version_language" ON "osceit" ("bank", "qnnumber", "version", "language");

CREATE TABLE IF NOT EXISTS "osceresp" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "examno" INTEGER,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "language" INTEGER NOT NULL,
    "itemnumber" INTEGER NOT NULL,
    "responseno" INTEGER NOT NULL,
    "text" BLOB,
    "feedback" BLOB,
    "negfeedback" BLOB,
    "scorelist" TEXT COLLATE NOCASE,
    "textlist" TEXT COLLATE NOCASE,
    "printtext" TEXT COLLATE NOCASE,
    "borderstyle" INTEGER,
    "esspos" TEXT COLLATE NOCASE,
    "essneg" TEXT COLLATE NOCASE,
    "boxsize" INTEGER,
    "borderline" INTEGER,
    "borderwidth" INTEGER,
    "multimark" TEXT COLLATE NOCASE,
    "takelast" TEXT COLLATE NOCASE,
    "initialscore" REAL,
    "threshold" REAL,
    "kind" INTEGER,
    "importance" INTEGER,
    "firstresp" INTEGER,
    "lastresp" INTEGER,
    "pageno" INTEGER,
    "predefined" INTEGER,
    "scoring" INTEGER
);
CREATE INDEX IF NOT EXISTS "ix_osceresp_bank_qnnu_vers_lang_item_resp" ON "osceresp" ("bank", "qnnumber", "version", "language", "itemnumber", "responseno");

CREATE TABLE IF NOT EXISTS "oscest" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "testno" INTEGER NOT NULL,
    "testdate" TEXT,
    "testname" TEXT COLLATE NOCASE,
    "cands" INTEGER,
    "passed" INTEGER,
    "mean" REAL,
    "facility" REAL,
    "stddev" REAL,
    "corrcoeff" REAL,
    "testqnno" INTEGER,
    "subject" TEXT COLLATE NOCASE,
    "filter" TEXT COLLATE NOCASE,
    "passmark" REAL
);
CREATE INDEX IF NOT EXISTS "ix_oscest_bank_qnnumber_version_testno" ON "oscest" ("bank", "qnnumber", "version", "testno");
CREATE INDEX IF NOT EXISTS "ix_oscest_testno" ON "oscest" ("testno");

CREATE TABLE IF NOT EXISTS "osceitst" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "testno" INTEGER NOT NULL,
    "itemnumber" INTEGER NOT NULL,
    "cands" INTEGER,
    "passed" INTEGER,
    "mean" REAL,
    "facility" REAL,
    "stddev" REAL,
    "corrcoeff" REAL,
    "testqnno" INTEGER,
    "subject" TEXT COLLATE NOCASE,
    "filter" TEXT COLLATE NOCASE,
    "sheetno" INTEGER
);
CREATE INDEX IF NOT EXISTS "ix_osceitst_bank_qnnumber_version_testno_itemnumber" ON "osceitst" ("bank", "qnnumber", "version", "testno", "itemnumber");

CREATE TABLE IF NOT EXISTS "oscerespst" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "bank" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename") ON DELETE CASCADE ON UPDATE CASCADE,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "testno" INTEGER NOT NULL,
    "itemnumber" INTEGER NOT NULL,
    "respnumber" INTEGER NOT NULL,
    "cands" INTEGER,
    "passed" INTEGER,
    "mean" REAL,
    "facility" REAL,
    "stddev" REAL,
    "corrcoeff" REAL,
    "testqnno" INTEGER,
    "subject" TEXT COLLATE NOCASE,
    "filter" TEXT COLLATE NOCASE,
    "sheetno" INTEGER
);
CREATE INDEX IF NOT EXISTS "ix_oscerespst_bank_qnnu_vers_test_item_resp" ON "oscerespst" ("bank", "qnnumber", "version", "testno", "itemnumber", "respnumber");

CREATE TABLE IF NOT EXISTS "exams" (
    "rid" INTEGER PRIMARY KEY AUTOINCREMENT,
    "examno" INTEGER NOT NULL,
    "version" INTEGER,
    "examname" TEXT COLLATE NOCASE,
    "examdate" TEXT,
    "lastdate" TEXT,
    "firsttime" TEXT,
    "lasttime" TEXT,
    "description" TEXT COLLATE NOCASE,
    "directory" TEXT COLLATE NOCASE,
    "rubric" TEXT COLLATE NOCASE,
    "style" INTEGER,
    "status" INTEGER,
    "examduration" INTEGER,
    "configuration" TEXT COLLATE NOCASE,
    "qnduration" INTEGER,
    "oneattexam" TEXT COLLATE NOCASE,
    "oneattqn" TEXT COLLATE NOCASE,
    "qnorder" TEXT COLLATE NOCASE,
    "itemorder" TEXT COLLATE NOCASE,
    "qnnavig" TEXT COLLATE NOCASE,
    "kobal" TEXT COLLATE NOCASE,
    "createdate" TEXT,
    "createdby" TEXT COLLATE NOCASE,
    "changedate" TEXT,
    "changedby" TEXT COLLATE NOCASE,
    "audit" TEXT COLLATE NOCASE,
    "auditlog" TEXT COLLATE NOCASE,
    "keepold" TEXT COLLATE NOCASE,
    "startqn" INTEGER,
    "qnnostyle" INTEGER,
    "qnsep" TEXT COLLATE NOCASE,
    "itemnostyle" INTEGER,
    "itemsep" TEXT COLLATE NOCASE,
    "feedback" TEXT COLLATE NOCASE,
    "varelstyle" INTEGER,
    "ignoredates" TEXT COLLATE NOCASE,
    "noofquestions" INTEGER,
    "noofvalidation" INTEGER,
    "validationstart" INTEGER,
    "examweek" TEXT COLLATE NOCASE,
    "inuse" INTEGER,
    "frozen" TEXT COLLATE NOCASE,
    "scanned" TEXT COLLATE NOCASE,
    "sheetdef" TEXT COLLATE NOCASE,
    "clientdef" TEXT COLLATE NOCASE,
    "maxscore" REAL,
    "lowweight" REAL,
    "highweight" REAL,
    "hborder" INTEGER,
    "qborder" INTEGER,
    "rborder" INTEGER,
    "rline" INTEGER,
    "rwidth" INTEGER,
    "respscore" TEXT COLLATE NOCASE,
    "resptext" TEXT COLLATE NOCASE,
    "respprint" TEXT COLLATE NOCASE,
    "stationscore" TEXT COLLATE NOCASE,
    "stationtext" TEXT COLLATE NOCASE,
    "stationprint" TEXT COLLATE NOCASE,
    "gradescore" TEXT COLLATE NOCASE,
    "gradetext" TEXT COLLATE NOCASE,
    "gradeprint" TEXT COLLATE NOCASE,
    "qnmaxscore" REAL,
    "qnweightedscore" REAL,
    "qnpassmark" REAL,
    "stnmaxscore" REAL,
    "stnbonusscore" REAL,
    "stnweighted" REAL,
    "stnpassmark" REAL,
    "examscore" TEXT COLLATE NOCASE,
    "examtext" TEXT COLLATE NOCASE,
    "importancescore" TEXT COLLATE NOCASE,
    "importancetext" TEXT COLLATE NOCASE,
    "importancedefault" INTEGER,
    "stnpredicted" REAL,
    "stnpassmarkusesgrade" TEXT COLLATE NOCASE,
    "thexamno" INTEGER,
    "passmark" REAL,
    "passmarkmethod" INTEGER,
    "passmarkscore" INTEGER,
    "passmarkvalue" REAL,
    "passmarksingle" INTEGER,
    "passmarkdouble" INTEGER,
    "newstyle" TEXT COLLATE NOCASE,
    "borderlinerating" REAL,
    "rowversion" INTEGER NOT NULL DEFAULT 0,
    "rowchangedby" TEXT COLLATE NOCASE,
    "rowchanged" TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS "ux_exams_examno_version" ON "exams" ("examno", "version");

CREATE TABLE IF NOT EXISTS "examqn" (
    "rid" INTEGER PRIMARY KEY AUTOINCREMENT,
    "examno" INTEGER NOT NULL,
    "examqnno" INTEGER NOT NULL,
    "bankname" TEXT COLLATE NOCASE NOT NULL REFERENCES "banks" ("filename"),
    "bankqnno" INTEGER,
    "bankitemno" INTEGER,
    "version" INTEGER,
    "style" INTEGER,
    "title" TEXT COLLATE NOCASE,
    "synopsis" TEXT COLLATE NOCASE,
    "testqn" TEXT COLLATE NOCASE,
    "exqnno" INTEGER,
    "subtest" TEXT COLLATE NOCASE,
    "insubtest" TEXT COLLATE NOCASE,
    "rowversion" INTEGER NOT NULL DEFAULT 0,
    "rowchangedby" TEXT COLLATE NOCASE,
    "rowchanged" TEXT
);
CREATE INDEX IF NOT EXISTS "ix_examqn_examno_version" ON "examqn" ("examno", "version");

CREATE TABLE IF NOT EXISTS "examitem" (
    "rid" INTEGER PRIMARY KEY AUTOINCREMENT,
    "examno" INTEGER NOT NULL,
    "examqnno" INTEGER NOT NULL,
    "itemno" INTEGER NOT NULL,
    "version" INTEGER,
    "style" INTEGER,
    "title" TEXT COLLATE NOCASE,
    "subtest" TEXT COLLATE NOCASE,
    "testqn" TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS "ix_examitem_examno_version" ON "examitem" ("examno", "version");

CREATE TABLE IF NOT EXISTS "manifests" (
    "rid" INTEGER PRIMARY KEY AUTOINCREMENT,
    "manifestno" INTEGER NOT NULL,
    "manifestversion" INTEGER NOT NULL,
    "manifestname" TEXT COLLATE NOCASE,
    "examdate" TEXT,
    "description" TEXT COLLATE NOCASE,
    "directory" TEXT COLLATE NOCASE,
    "style" INTEGER,
    "status" INTEGER,
    "createdate" TEXT,
    "createdby" TEXT COLLATE NOCASE,
    "changedate" TEXT,
    "changedby" TEXT COLLATE NOCASE,
    "comments" TEXT COLLATE NOCASE,
    "noofexams" INTEGER,
    "noofquestions" INTEGER,
    "nooftestquestions" INTEGER,
    "rowversion" INTEGER NOT NULL DEFAULT 0,
    "rowchangedby" TEXT COLLATE NOCASE,
    "rowchanged" TEXT
);
CREATE UNIQUE INDEX IF NOT EXISTS "ux_manifests_manifestno_manifestversion" ON "manifests" ("manifestno", "manifestversion");

CREATE TABLE IF NOT EXISTS "manifestex" (
    "rid" INTEGER PRIMARY KEY AUTOINCREMENT,
    "manifestno" INTEGER NOT NULL,
    "examno" INTEGER NOT NULL,
    "examorder" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "examname" TEXT COLLATE NOCASE,
    "examdate" TEXT,
    "description" TEXT COLLATE NOCASE,
    "style" INTEGER,
    "noofquestions" INTEGER,
    "nooftestquestions" INTEGER
);
CREATE INDEX IF NOT EXISTS "ix_manifestex_manifestno" ON "manifestex" ("manifestno");

CREATE TABLE IF NOT EXISTS "cands" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "examno" INTEGER NOT NULL,
    "version" INTEGER,
    "candref" INTEGER NOT NULL,
    "candno" TEXT COLLATE NOCASE,
    "candname" TEXT COLLATE NOCASE,
    "centre" TEXT COLLATE NOCASE,
    "examday" TEXT COLLATE NOCASE,
    "session" TEXT COLLATE NOCASE,
    "circuit" TEXT COLLATE NOCASE,
    "startstn" INTEGER,
    "printed" INTEGER DEFAULT 0,
    "extrafields" TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS "ix_cands_examno_version" ON "cands" ("examno", "version");

CREATE TABLE IF NOT EXISTS "examiners" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "examno" INTEGER NOT NULL,
    "version" INTEGER,
    "candref" INTEGER NOT NULL,
    "candno" TEXT COLLATE NOCASE,
    "candname" TEXT COLLATE NOCASE,
    "centre" TEXT COLLATE NOCASE,
    "examday" TEXT COLLATE NOCASE,
    "session" TEXT COLLATE NOCASE,
    "circuit" TEXT COLLATE NOCASE,
    "startstn" INTEGER,
    "printed" INTEGER DEFAULT 0,
    "extrafields" TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS "ix_examiners_examno_version" ON "examiners" ("examno", "version");

CREATE TABLE IF NOT EXISTS "candresps" (
    "id" INTEGER PRIMARY KEY AUTOINCREMENT,
    "examno" INTEGER NOT NULL,
    "version" INTEGER,
    "candref" INTEGER NOT NULL,
    "qnnumber" INTEGER,
    "sheettype" INTEGER,
    "examinerno" INTEGER,
    "itemnumber" INTEGER,
    "responseno" INTEGER,
    "scanned" INTEGER NOT NULL,
    "responses" TEXT COLLATE NOCASE,
    "score" REAL,
    "grade" TEXT COLLATE NOCASE,
    "text" TEXT COLLATE NOCASE,
    "extrafields" TEXT COLLATE NOCASE
);
CREATE INDEX IF NOT EXISTS "ix_candresps_examno_version" ON "candresps" ("examno", "version");

CREATE TABLE IF NOT EXISTS "sheets" (
    "rid" INTEGER PRIMARY KEY AUTOINCREMENT,
    "id" INTEGER NOT NULL,
    "filetype" INTEGER NOT NULL,
    "filename" TEXT COLLATE NOCASE NOT NULL,
    "description" TEXT COLLATE NOCASE,
    "title" TEXT COLLATE NOCASE,
    "name" TEXT COLLATE NOCASE,
    "decode" TEXT COLLATE NOCASE,
    "image" BLOB,
    "papersize" INTEGER,
    "margintop" INTEGER,
    "marginleft" INTEGER,
    "marginbottom" INTEGER,
    "marginright" INTEGER,
    "omrpos" INTEGER,
    "primaryleft" INTEGER,
    "primarytop" INTEGER,
    "primarytrack" INTEGER,
    "secondarypos" INTEGER,
    "tertiaryacross" INTEGER,
    "tertiarydown" INTEGER,
    "doccode" INTEGER,
    "sheetidlen" INTEGER,
    "candnolen" INTEGER,
    "examinernolen" INTEGER,
    "stationnolen" INTEGER,
    "noofcols" INTEGER,
    "columnwidth" INTEGER,
    "noofspecials" INTEGER,
    "noofquestions" INTEGER,
    "responsesonly" INTEGER,
    "decodelist" TEXT COLLATE NOCASE,
    "scorelist" TEXT COLLATE NOCASE,
    "scoretext" TEXT COLLATE NOCASE,
    "gradelist" TEXT COLLATE NOCASE,
    "gradetext" TEXT COLLATE NOCASE,
    "style" INTEGER,
    "stationheader" INTEGER,
    "examheader" INTEGER,
    "feedbackreport" INTEGER,
    "enhancedscoring" INTEGER,
    "preprinted" INTEGER,
    "specialtitle" TEXT COLLATE NOCASE,
    "specialtext" TEXT COLLATE NOCASE,
    "status" INTEGER NOT NULL DEFAULT 0,
    "trackspi" INTEGER NOT NULL DEFAULT 5,
    "markwidth" INTEGER NOT NULL DEFAULT 16,
    "markheight" INTEGER NOT NULL DEFAULT 10,
    "markstyle" INTEGER NOT NULL DEFAULT 1,
    "trackright" INTEGER NOT NULL DEFAULT 1,
    "primaryaligntrack" INTEGER NOT NULL DEFAULT 0,
    "respoffsetx" INTEGER NOT NULL DEFAULT 5,
    "respoffsety" INTEGER NOT NULL DEFAULT 5,
    "rowversion" INTEGER NOT NULL DEFAULT 0,
    "rowchangedby" TEXT COLLATE NOCASE,
    "rowchanged" TEXT
);

CREATE TABLE IF NOT EXISTS "extrafields" (
    "rid" INTEGER PRIMARY KEY AUTOINCREMENT,
    "id" INTEGER NOT NULL,
    "sheetid" INTEGER NOT NULL,
    "name" TEXT COLLATE NOCASE NOT NULL,
    "description" TEXT COLLATE NOCASE,
    "type" INTEGER,
    "size" INTEGER,
    "import" INTEGER,
    "importfield" TEXT COLLATE NOCASE,
    "export" INTEGER,
    "report" INTEGER,
    "analysis" INTEGER,
    "bufferpos" INTEGER,
    "bufferlen" INTEGER,
    "minlength" INTEGER,
    "validation" INTEGER
);

CREATE TABLE IF NOT EXISTS "customreports" (
    "rid" INTEGER PRIMARY KEY AUTOINCREMENT,
    "id" INTEGER NOT NULL,
    "sheetid" INTEGER NOT NULL,
    "name" TEXT COLLATE NOCASE NOT NULL,
    "description" TEXT COLLATE NOCASE,
    "type" INTEGER
);

CREATE TABLE IF NOT EXISTS "areas" (
    "rid" INTEGER PRIMARY KEY AUTOINCREMENT,
    "id" INTEGER NOT NULL,
    "sheetid" INTEGER NOT NULL,
    "number" INTEGER NOT NULL,
    "sheet" INTEGER,
    "person" INTEGER,
    "sheettype" INTEGER,
    "name" TEXT COLLATE NOCASE,
    "question" INTEGER,
    "top" INTEGER,
    "left" INTEGER,
    "bottom" INTEGER,
    "right" INTEGER,
    "bkcolour" INTEGER,
    "frame" INTEGER,
    "frcolour" INTEGER,
    "kind" INTEGER,
    "text" BLOB,
    "resptop" INTEGER,
    "respleft" INTEGER,
    "respbottom" INTEGER,
    "respright" INTEGER,
    "repeat" INTEGER,
    "extensible" INTEGER,
    "responseno" INTEGER
);

CREATE TABLE IF NOT EXISTS "pages" (
    "rid" INTEGER PRIMARY KEY AUTOINCREMENT,
    "id" INTEGER NOT NULL,
    "sheetid" INTEGER NOT NULL,
    "pageno" INTEGER NOT NULL,
    "title" TEXT COLLATE NOCASE,
    "style" INTEGER,
    "image" BLOB,
    "scorelist" TEXT COLLATE NOCASE,
    "scoretext" TEXT COLLATE NOCASE,
    "gradelist" TEXT COLLATE NOCASE,
    "gradetext" TEXT COLLATE NOCASE
);

-- Categories of every question with their active ancestors; a question without an active category
-- gives one row whose bank and category columns are empty. The depth bound stops a parent cycle.
CREATE VIEW IF NOT EXISTS "v_qncat" AS
WITH RECURSIVE "walk" ("qbank", "number", "version", "bank", "catnumber", "itemnumber", "parent", "description", "distance") AS (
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
    WHERE l."bank" = q."bank" AND l."qnnumber" = q."number" AND l."qnversion" = q."version");

-- Every active category with itself and its active descendants.
CREATE VIEW IF NOT EXISTS "v_cat" AS
WITH RECURSIVE "tree" ("bank", "catnumber", "child", "description", "distance") AS (
    SELECT c."bank", c."catnumber", c."catnumber", c."description", 0 FROM "cat" c WHERE c."status" = 1
    UNION ALL
    SELECT t."bank", t."catnumber", c."catnumber", c."description", t."distance" + 1
    FROM "tree" t
    JOIN "cat" c ON c."bank" = t."bank" AND c."parent" = t."child" AND c."catnumber" <> c."parent" AND c."status" = 1
    WHERE t."distance" < 100
)
SELECT DISTINCT "bank", "catnumber", "child", "description", "distance" FROM "tree";

-- While a writer that replaces the statistics of many questions in one transaction holds the sums (a row here, which
-- it adds and deletes again inside that transaction, so no one else ever sees it), the triggers leave them alone and
-- the writer makes the sums of every question it wrote anew once at its end, instead of at every row it writes.
CREATE TABLE IF NOT EXISTS "stsumhold" (
    "holder" INTEGER NOT NULL
);

-- The sums of the item statistics of each question and item, over the item rows of the uses that "mtfst" records:
-- what the question list's item means are computed from, one row per item instead of every use of it. The
-- triggers keep it for every writer of either table; a correlation beyond -1 to 1 (by more than 0.0001) is none
-- an analysis gave and stays out, as the list leaves it out of its means. The columns ending in "nz" count
-- without the zero values, for lists that leave those out. A write that cannot change what counts (an item row
-- of a use not recorded, a use without item rows) leaves the sums alone.
CREATE TABLE IF NOT EXISTS "mtfitstsum" (
    "bank" TEXT COLLATE NOCASE NOT NULL,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "itemnumber" INTEGER NOT NULL,
    "mincands" INTEGER,
    "facilities" INTEGER NOT NULL,
    "facilitiesnz" INTEGER NOT NULL,
    "facilitysum" REAL,
    "weightedsum" REAL,
    "weights" INTEGER,
    "weightsnz" INTEGER,
    "biserials" INTEGER NOT NULL,
    "biserialsnz" INTEGER NOT NULL,
    "biserialsum" REAL,
    "discs" INTEGER NOT NULL,
    "discsnz" INTEGER NOT NULL,
    "discsum" REAL,
    PRIMARY KEY ("bank", "qnnumber", "version", "itemnumber")
) WITHOUT ROWID;

-- A row inserted here makes the sums of that question (of that item only, when "itemnumber" is not NULL) anew.
CREATE VIEW IF NOT EXISTS "mtfitstsum_refresh" AS SELECT "bank", "qnnumber", "version", "itemnumber" FROM "mtfitstsum" WHERE 0;
CREATE TRIGGER IF NOT EXISTS "mtfitstsum_refresh" INSTEAD OF INSERT ON "mtfitstsum_refresh"
BEGIN
    DELETE FROM "mtfitstsum" WHERE "bank" = NEW."bank" AND "qnnumber" = NEW."qnnumber" AND "version" = NEW."version"
        AND (NEW."itemnumber" IS NULL OR "itemnumber" = NEW."itemnumber");
    INSERT INTO "mtfitstsum"
    SELECT i."bank", i."qnnumber", i."version", i."itemnumber", MIN(i."cands"),
        COUNT(i."facility"), COUNT(NULLIF(i."facility", 0)), SUM(i."facility"), SUM(i."facility" * i."cands"),
        SUM(CASE WHEN i."facility" IS NOT NULL THEN i."cands" END),
        SUM(CASE WHEN i."facility" <> 0 THEN i."cands" END),
        COUNT(i."biserial"), COUNT(NULLIF(i."biserial", 0)), SUM(i."biserial"),
        COUNT(i."itemdisc"), COUNT(NULLIF(i."itemdisc", 0)), SUM(i."itemdisc")
    FROM (SELECT t.*, CASE WHEN ABS(t."pointbiser") <= 1.0001 THEN t."pointbiser" END AS "biserial" FROM "mtfitst" t
          WHERE t."bank" = NEW."bank" AND t."qnnumber" = NEW."qnnumber" AND t."version" = NEW."version"
          AND (NEW."itemnumber" IS NULL OR t."itemnumber" = NEW."itemnumber")) i
    WHERE EXISTS (SELECT 1 FROM "mtfst" s WHERE s."bank" = i."bank" AND s."qnnumber" = i."qnnumber"
                  AND s."version" = i."version" AND s."testno" = i."testno")
    GROUP BY i."bank", i."qnnumber", i."version", i."itemnumber";
END;
CREATE TRIGGER IF NOT EXISTS "mtfitst_sum_insert" AFTER INSERT ON "mtfitst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
     AND EXISTS (SELECT 1 FROM "mtfst" s WHERE s."bank" = NEW."bank" AND s."qnnumber" = NEW."qnnumber"
             AND s."version" = NEW."version" AND s."testno" = NEW."testno")
BEGIN
    INSERT INTO "mtfitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NEW."itemnumber");
END;
CREATE TRIGGER IF NOT EXISTS "mtfitst_sum_delete" AFTER DELETE ON "mtfitst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
     AND EXISTS (SELECT 1 FROM "mtfst" s WHERE s."bank" = OLD."bank" AND s."qnnumber" = OLD."qnnumber"
             AND s."version" = OLD."version" AND s."testno" = OLD."testno")
BEGIN
    INSERT INTO "mtfitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", OLD."itemnumber");
END;
CREATE TRIGGER IF NOT EXISTS "mtfitst_sum_update"
AFTER UPDATE OF "bank", "qnnumber", "version", "testno", "itemnumber", "cands", "facility", "pointbiser", "itemdisc"
ON "mtfitst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
BEGIN
    INSERT INTO "mtfitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", OLD."itemnumber");
    INSERT INTO "mtfitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NEW."itemnumber");
END;
CREATE TRIGGER IF NOT EXISTS "mtfst_sum_insert" AFTER INSERT ON "mtfst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
     AND EXISTS (SELECT 1 FROM "mtfitst" i WHERE i."bank" = NEW."bank" AND i."qnnumber" = NEW."qnnumber"
             AND i."version" = NEW."version" AND i."testno" = NEW."testno")
BEGIN
    INSERT INTO "mtfitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NULL);
END;
CREATE TRIGGER IF NOT EXISTS "mtfst_sum_delete" AFTER DELETE ON "mtfst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
     AND EXISTS (SELECT 1 FROM "mtfitst" i WHERE i."bank" = OLD."bank" AND i."qnnumber" = OLD."qnnumber"
             AND i."version" = OLD."version" AND i."testno" = OLD."testno")
BEGIN
    INSERT INTO "mtfitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", NULL);
END;
CREATE TRIGGER IF NOT EXISTS "mtfst_sum_update" AFTER UPDATE OF "bank", "qnnumber", "version", "testno" ON "mtfst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
BEGIN
    INSERT INTO "mtfitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", NULL);
    INSERT INTO "mtfitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NULL);
END;

-- The sums of the item statistics of each question and item, over the item rows of the uses that "emst" records:
-- what the question list's item means are computed from, one row per item instead of every use of it. The
-- triggers keep it for every writer of either table; a correlation beyond -1 to 1 (by more than 0.0001) is none
-- an analysis gave and stays out, as the list leaves it out of its means. The columns ending in "nz" count
-- without the zero values, for lists that leave those out. A write that cannot change what counts (an item row
-- of a use not recorded, a use without item rows) leaves the sums alone.
CREATE TABLE IF NOT EXISTS "emitstsum" (
    "bank" TEXT COLLATE NOCASE NOT NULL,
    "qnnumber" INTEGER NOT NULL,
    "version" INTEGER NOT NULL,
    "itemnumber" INTEGER NOT NULL,
    "mincands" INTEGER,
    "facilities" INTEGER NOT NULL,
    "facilitiesnz" INTEGER NOT NULL,
    "facilitysum" REAL,
    "weightedsum" REAL,
    "weights" INTEGER,
    "weightsnz" INTEGER,
    "biserials" INTEGER NOT NULL,
    "biserialsnz" INTEGER NOT NULL,
    "biserialsum" REAL,
    "discs" INTEGER NOT NULL,
    "discsnz" INTEGER NOT NULL,
    "discsum" REAL,
    PRIMARY KEY ("bank", "qnnumber", "version", "itemnumber")
) WITHOUT ROWID;

-- A row inserted here makes the sums of that question (of that item only, when "itemnumber" is not NULL) anew.
CREATE VIEW IF NOT EXISTS "emitstsum_refresh" AS SELECT "bank", "qnnumber", "version", "itemnumber" FROM "emitstsum" WHERE 0;
CREATE TRIGGER IF NOT EXISTS "emitstsum_refresh" INSTEAD OF INSERT ON "emitstsum_refresh"
BEGIN
    DELETE FROM "emitstsum" WHERE "bank" = NEW."bank" AND "qnnumber" = NEW."qnnumber" AND "version" = NEW."version"
        AND (NEW."itemnumber" IS NULL OR "itemnumber" = NEW."itemnumber");
    INSERT INTO "emitstsum"
    SELECT i."bank", i."qnnumber", i."version", i."itemnumber", MIN(i."cands"),
        COUNT(i."facility"), COUNT(NULLIF(i."facility", 0)), SUM(i."facility"), SUM(i."facility" * i."cands"),
        SUM(CASE WHEN i."facility" IS NOT NULL THEN i."cands" END),
        SUM(CASE WHEN i."facility" <> 0 THEN i."cands" END),
        COUNT(i."biserial"), COUNT(NULLIF(i."biserial", 0)), SUM(i."biserial"),
        COUNT(i."itemdisc"), COUNT(NULLIF(i."itemdisc", 0)), SUM(i."itemdisc")
    FROM (SELECT t.*, CASE WHEN ABS(t."pointbiser") <= 1.0001 THEN t."pointbiser" END AS "biserial" FROM "emitst" t
          WHERE t."bank" = NEW."bank" AND t."qnnumber" = NEW."qnnumber" AND t."version" = NEW."version"
          AND (NEW."itemnumber" IS NULL OR t."itemnumber" = NEW."itemnumber")) i
    WHERE EXISTS (SELECT 1 FROM "emst" s WHERE s."bank" = i."bank" AND s."qnnumber" = i."qnnumber"
                  AND s."version" = i."version" AND s."testno" = i."testno")
    GROUP BY i."bank", i."qnnumber", i."version", i."itemnumber";
END;
CREATE TRIGGER IF NOT EXISTS "emitst_sum_insert" AFTER INSERT ON "emitst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
     AND EXISTS (SELECT 1 FROM "emst" s WHERE s."bank" = NEW."bank" AND s."qnnumber" = NEW."qnnumber"
             AND s."version" = NEW."version" AND s."testno" = NEW."testno")
BEGIN
    INSERT INTO "emitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NEW."itemnumber");
END;
CREATE TRIGGER IF NOT EXISTS "emitst_sum_delete" AFTER DELETE ON "emitst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
     AND EXISTS (SELECT 1 FROM "emst" s WHERE s."bank" = OLD."bank" AND s."qnnumber" = OLD."qnnumber"
             AND s."version" = OLD."version" AND s."testno" = OLD."testno")
BEGIN
    INSERT INTO "emitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", OLD."itemnumber");
END;
CREATE TRIGGER IF NOT EXISTS "emitst_sum_update"
AFTER UPDATE OF "bank", "qnnumber", "version", "testno", "itemnumber", "cands", "facility", "pointbiser", "itemdisc"
ON "emitst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
BEGIN
    INSERT INTO "emitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", OLD."itemnumber");
    INSERT INTO "emitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NEW."itemnumber");
END;
CREATE TRIGGER IF NOT EXISTS "emst_sum_insert" AFTER INSERT ON "emst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
     AND EXISTS (SELECT 1 FROM "emitst" i WHERE i."bank" = NEW."bank" AND i."qnnumber" = NEW."qnnumber"
             AND i."version" = NEW."version" AND i."testno" = NEW."testno")
BEGIN
    INSERT INTO "emitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NULL);
END;
CREATE TRIGGER IF NOT EXISTS "emst_sum_delete" AFTER DELETE ON "emst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
     AND EXISTS (SELECT 1 FROM "emitst" i WHERE i."bank" = OLD."bank" AND i."qnnumber" = OLD."qnnumber"
             AND i."version" = OLD."version" AND i."testno" = OLD."testno")
BEGIN
    INSERT INTO "emitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", NULL);
END;
CREATE TRIGGER IF NOT EXISTS "emst_sum_update" AFTER UPDATE OF "bank", "qnnumber", "version", "testno" ON "emst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
BEGIN
    INSERT INTO "emitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", NULL);
    INSERT INTO "emitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NULL);
END;
