-- Change of this step: a change counter on the rows that editors save (rowversion, bumped by every update) and
-- the user and moment of the last update (rowchangedby, rowchanged), so that a save names the version it loaded and
-- one that another user's save overtook writes nothing. CreateTables gives the columns already; a database made
-- before it gets them here.
ALTER TABLE "admin" ADD COLUMN "rowversion" INTEGER NOT NULL DEFAULT 0;
ALTER TABLE "admin" ADD COLUMN "rowchangedby" TEXT COLLATE NOCASE;
ALTER TABLE "admin" ADD COLUMN "rowchanged" TEXT;
ALTER TABLE "banks" ADD COLUMN "rowversion" INTEGER NOT NULL DEFAULT 0;
ALTER TABLE "banks" ADD COLUMN "rowchangedby" TEXT COLLATE NOCASE;
ALTER TABLE "banks" ADD COLUMN "rowchanged" TEXT;
ALTER TABLE "qn" ADD COLUMN "rowversion" INTEGER NOT NULL DEFAULT 0;
ALTER TABLE "qn" ADD COLUMN "rowchangedby" TEXT COLLATE NOCASE;
ALTER TABLE "qn" ADD COLUMN "rowchanged" TEXT;
ALTER TABLE "cat" ADD COLUMN "rowversion" INTEGER NOT NULL DEFAULT 0;
ALTER TABLE "cat" ADD COLUMN "rowchangedby" TEXT COLLATE NOCASE;
ALTER TABLE "cat" ADD COLUMN "rowchanged" TEXT;
ALTER TABLE "objective" ADD COLUMN "rowversion" INTEGER NOT NULL DEFAULT 0;
ALTER TABLE "objective" ADD COLUMN "rowchangedby" TEXT COLLATE NOCASE;
ALTER TABLE "objective" ADD COLUMN "rowchanged" TEXT;
ALTER TABLE "exams" ADD COLUMN "rowversion" INTEGER NOT NULL DEFAULT 0;
ALTER TABLE "exams" ADD COLUMN "rowchangedby" TEXT COLLATE NOCASE;
ALTER TABLE "exams" ADD COLUMN "rowchanged" TEXT;
ALTER TABLE "examqn" ADD COLUMN "rowversion" INTEGER NOT NULL DEFAULT 0;
ALTER TABLE "examqn" ADD COLUMN "rowchangedby" TEXT COLLATE NOCASE;
ALTER TABLE "examqn" ADD COLUMN "rowchanged" TEXT;
ALTER TABLE "manifests" ADD COLUMN "rowversion" INTEGER NOT NULL DEFAULT 0;
ALTER TABLE "manifests" ADD COLUMN "rowchangedby" TEXT COLLATE NOCASE;
ALTER TABLE "manifests" ADD COLUMN "rowchanged" TEXT;
ALTER TABLE "sheets" ADD COLUMN "rowversion" INTEGER NOT NULL DEFAULT 0;
ALTER TABLE "sheets" ADD COLUMN "rowchangedby" TEXT COLLATE NOCASE;
ALTER TABLE "sheets" ADD COLUMN "rowchanged" TEXT;
