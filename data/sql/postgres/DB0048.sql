-- Change of this step: a change counter on the rows that editors save (rowversion, bumped by every update) and
-- the user and moment of the last update (rowchangedby, rowchanged), so that a save names the version it loaded and
-- one that another user's save overtook writes nothing. CreateTables gives the columns already; a database made
-- before it gets them here.
ALTER TABLE "admin" ADD COLUMN "rowversion" integer NOT NULL DEFAULT 0;
ALTER TABLE "admin" ADD COLUMN "rowchangedby" citext;
ALTER TABLE "admin" ADD COLUMN "rowchanged" timestamp(3);
ALTER TABLE "banks" ADD COLUMN "rowversion" integer NOT NULL DEFAULT 0;
ALTER TABLE "banks" ADD COLUMN "rowchangedby" citext;
ALTER TABLE "banks" ADD COLUMN "rowchanged" timestamp(3);
ALTER TABLE "qn" ADD COLUMN "rowversion" integer NOT NULL DEFAULT 0;
ALTER TABLE "qn" ADD COLUMN "rowchangedby" citext;
ALTER TABLE "qn" ADD COLUMN "rowchanged" timestamp(3);
ALTER TABLE "cat" ADD COLUMN "rowversion" integer NOT NULL DEFAULT 0;
ALTER TABLE "cat" ADD COLUMN "rowchangedby" citext;
ALTER TABLE "cat" ADD COLUMN "rowchanged" timestamp(3);
ALTER TABLE "objective" ADD COLUMN "rowversion" integer NOT NULL DEFAULT 0;
ALTER TABLE "objective" ADD COLUMN "rowchangedby" citext;
ALTER TABLE "objective" ADD COLUMN "rowchanged" timestamp(3);
ALTER TABLE "exams" ADD COLUMN "rowversion" integer NOT NULL DEFAULT 0;
ALTER TABLE "exams" ADD COLUMN "rowchangedby" citext;
ALTER TABLE "exams" ADD COLUMN "rowchanged" timestamp(3);
ALTER TABLE "examqn" ADD COLUMN "rowversion" integer NOT NULL DEFAULT 0;
ALTER TABLE "examqn" ADD COLUMN "rowchangedby" citext;
ALTER TABLE "examqn" ADD COLUMN "rowchanged" timestamp(3);
ALTER TABLE "manifests" ADD COLUMN "rowversion" integer NOT NULL DEFAULT 0;
ALTER TABLE "manifests" ADD COLUMN "rowchangedby" citext;
ALTER TABLE "manifests" ADD COLUMN "rowchanged" timestamp(3);
ALTER TABLE "sheets" ADD COLUMN "rowversion" integer NOT NULL DEFAULT 0;
ALTER TABLE "sheets" ADD COLUMN "rowchangedby" citext;
ALTER TABLE "sheets" ADD COLUMN "rowchanged" timestamp(3);
