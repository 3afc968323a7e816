-- Change of this step: tables mtfitstsum and emitstsum, the item-statistics sums of each question and item that
-- the question list's item means read, kept by triggers on the item and question statistics tables. CreateTables
-- gives them already; a database made before it gets them here, filled from the statistics it holds.
-- The sums of the item statistics of each question and item, over the item rows of the uses that "mtfst" records:
-- what the question list's item means are computed from, one row per item instead of every use of it. The
-- triggers keep it for every writer of either table; a correlation beyond -1 to 1 (by more than 0.0001) is none
-- an analysis gave and stays out, as the list leaves it out of its means. The columns ending in "nz" count
-- without the zero values, for lists that leave those out.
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
BEGIN
    INSERT INTO "mtfitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NEW."itemnumber");
END;
CREATE TRIGGER IF NOT EXISTS "mtfitst_sum_delete" AFTER DELETE ON "mtfitst"
BEGIN
    INSERT INTO "mtfitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", OLD."itemnumber");
END;
CREATE TRIGGER IF NOT EXISTS "mtfitst_sum_update"
AFTER UPDATE OF "bank", "qnnumber", "version", "testno", "itemnumber", "cands", "facility", "pointbiser", "itemdisc"
ON "mtfitst"
BEGIN
    INSERT INTO "mtfitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", OLD."itemnumber");
    INSERT INTO "mtfitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NEW."itemnumber");
END;
CREATE TRIGGER IF NOT EXISTS "mtfst_sum_insert" AFTER INSERT ON "mtfst"
BEGIN
    INSERT INTO "mtfitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NULL);
END;
CREATE TRIGGER IF NOT EXISTS "mtfst_sum_delete" AFTER DELETE ON "mtfst"
BEGIN
    INSERT INTO "mtfitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", NULL);
END;
CREATE TRIGGER IF NOT EXISTS "mtfst_sum_update" AFTER UPDATE OF "bank", "qnnumber", "version", "testno" ON "mtfst"
BEGIN
    INSERT INTO "mtfitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", NULL);
    INSERT INTO "mtfitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NULL);
END;

-- The sums of the item statistics of each question and item, over the item rows of the uses that "emst" records:
-- what the question list's item means are computed from, one row per item instead of every use of it. The
-- triggers keep it for every writer of either table; a correlation beyond -1 to 1 (by more than 0.0001) is none
-- an analysis gave and stays out, as the list leaves it out of its means. The columns ending in "nz" count
-- without the zero values, for lists that leave those out.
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
BEGIN
    INSERT INTO "emitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NEW."itemnumber");
END;
CREATE TRIGGER IF NOT EXISTS "emitst_sum_delete" AFTER DELETE ON "emitst"
BEGIN
    INSERT INTO "emitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", OLD."itemnumber");
END;
CREATE TRIGGER IF NOT EXISTS "emitst_sum_update"
AFTER UPDATE OF "bank", "qnnumber", "version", "testno", "itemnumber", "cands", "facility", "pointbiser", "itemdisc"
ON "emitst"
BEGIN
    INSERT INTO "emitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", OLD."itemnumber");
    INSERT INTO "emitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NEW."itemnumber");
END;
CREATE TRIGGER IF NOT EXISTS "emst_sum_insert" AFTER INSERT ON "emst"
BEGIN
    INSERT INTO "emitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NULL);
END;
CREATE TRIGGER IF NOT EXISTS "emst_sum_delete" AFTER DELETE ON "emst"
BEGIN
    INSERT INTO "emitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", NULL);
END;
CREATE TRIGGER IF NOT EXISTS "emst_sum_update" AFTER UPDATE OF "bank", "qnnumber", "version", "testno" ON "emst"
BEGIN
    INSERT INTO "emitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", NULL);
    INSERT INTO "emitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NULL);
END;

DELETE FROM "mtfitstsum";
INSERT INTO "mtfitstsum_refresh" SELECT DISTINCT "bank", "qnnumber", "version", NULL FROM "mtfitst";
DELETE FROM "emitstsum";
INSERT INTO "emitstsum_refresh" SELECT DISTINCT "bank", "qnnumber", "version", NULL FROM "emitst";
