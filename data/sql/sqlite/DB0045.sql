-- Change of this step: an index on the test number of every question statistics table, so that the records of a
-- sitting are found without reading every use of every question. CreateTables gives them already; a database made
-- before it gets them here.
CREATE INDEX IF NOT EXISTS "ix_scast_testno" ON "scast" ("testno");
CREATE INDEX IF NOT EXISTS "ix_mtfst_testno" ON "mtfst" ("testno");
CREATE INDEX IF NOT EXISTS "ix_stfst_testno" ON "stfst" ("testno");
CREATE INDEX IF NOT EXISTS "ix_emst_testno" ON "emst" ("testno");
CREATE INDEX IF NOT EXISTS "ix_essayst_testno" ON "essayst" ("testno");
CREATE INDEX IF NOT EXISTS "ix_swast_testno" ON "swast" ("testno");
CREATE INDEX IF NOT EXISTS "ix_oscest_testno" ON "oscest" ("testno");
