-- Change of this step: a writer that replaces the statistics of many questions in one transaction may hold the
-- item-statistics sums while it writes and make each question's sums anew once at its end; the triggers that keep
-- the sums leave them alone while the table "stsumhold" holds a row, which only the holding transaction ever sees.
-- CreateTables gives these already; a database made before it gets them here.
-- While a writer that replaces the statistics of many questions in one transaction holds the sums (a row here, which
-- it adds and deletes again inside that transaction, so no one else ever sees it), the triggers leave them alone and
-- the writer makes the sums of every question it wrote anew once at its end, instead of at every row it writes.
CREATE TABLE IF NOT EXISTS "stsumhold" (
    "holder" INTEGER NOT NULL
);

DROP TRIGGER IF EXISTS "mtfitst_sum_insert";
CREATE TRIGGER "mtfitst_sum_insert" AFTER INSERT ON "mtfitst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
     AND EXISTS (SELECT 1 FROM "mtfst" s WHERE s."bank" = NEW."bank" AND s."qnnumber" = NEW."qnnumber"
             AND s."version" = NEW."version" AND s."testno" = NEW."testno")
BEGIN
    INSERT INTO "mtfitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NEW."itemnumber");
END;
DROP TRIGGER IF EXISTS "mtfitst_sum_delete";
CREATE TRIGGER "mtfitst_sum_delete" AFTER DELETE ON "mtfitst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
     AND EXISTS (SELECT 1 FROM "mtfst" s WHERE s."bank" = OLD."bank" AND s."qnnumber" = OLD."qnnumber"
             AND s."version" = OLD."version" AND s."testno" = OLD."testno")
BEGIN
    INSERT INTO "mtfitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", OLD."itemnumber");
END;
DROP TRIGGER IF EXISTS "mtfitst_sum_update";
CREATE TRIGGER "mtfitst_sum_update"
AFTER UPDATE OF "bank", "qnnumber", "version", "testno", "itemnumber", "cands", "facility", "pointbiser", "itemdisc"
ON "mtfitst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
BEGIN
    INSERT INTO "mtfitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", OLD."itemnumber");
    INSERT INTO "mtfitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NEW."itemnumber");
END;
DROP TRIGGER IF EXISTS "mtfst_sum_insert";
CREATE TRIGGER "mtfst_sum_insert" AFTER INSERT ON "mtfst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
     AND EXISTS (SELECT 1 FROM "mtfitst" i WHERE i."bank" = NEW."bank" AND i."qnnumber" = NEW."qnnumber"
             AND i."version" = NEW."version" AND i."testno" = NEW."testno")
BEGIN
    INSERT INTO "mtfitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NULL);
END;
DROP TRIGGER IF EXISTS "mtfst_sum_delete";
CREATE TRIGGER "mtfst_sum_delete" AFTER DELETE ON "mtfst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
     AND EXISTS (SELECT 1 FROM "mtfitst" i WHERE i."bank" = OLD."bank" AND i."qnnumber" = OLD."qnnumber"
             AND i."version" = OLD."version" AND i."testno" = OLD."testno")
BEGIN
    INSERT INTO "mtfitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", NULL);
END;
DROP TRIGGER IF EXISTS "mtfst_sum_update";
CREATE TRIGGER "mtfst_sum_update" AFTER UPDATE OF "bank", "qnnumber", "version", "testno" ON "mtfst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
BEGIN
    INSERT INTO "mtfitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", NULL);
    INSERT INTO "mtfitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NULL);
END;
DROP TRIGGER IF EXISTS "emitst_sum_insert";
CREATE TRIGGER "emitst_sum_insert" AFTER INSERT ON "emitst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
     AND EXISTS (SELECT 1 FROM "emst" s WHERE s."bank" = NEW."bank" AND s."qnnumber" = NEW."qnnumber"
             AND s."version" = NEW."version" AND s."testno" = NEW."testno")
BEGIN
    INSERT INTO "emitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NEW."itemnumber");
END;
DROP TRIGGER IF EXISTS "emitst_sum_delete";
CREATE TRIGGER "emitst_sum_delete" AFTER DELETE ON "emitst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
     AND EXISTS (SELECT 1 FROM "emst" s WHERE s."bank" = OLD."bank" AND s."qnnumber" = OLD."qnnumber"
             AND s."version" = OLD."version" AND s."testno" = OLD."testno")
BEGIN
    INSERT INTO "emitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", OLD."itemnumber");
END;
DROP TRIGGER IF EXISTS "emitst_sum_update";
CREATE TRIGGER "emitst_sum_update"
AFTER UPDATE OF "bank", "qnnumber", "version", "testno", "itemnumber", "cands", "facility", "pointbiser", "itemdisc"
ON "emitst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
BEGIN
    INSERT INTO "emitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", OLD."itemnumber");
    INSERT INTO "emitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NEW."itemnumber");
END;
DROP TRIGGER IF EXISTS "emst_sum_insert";
CREATE TRIGGER "emst_sum_insert" AFTER INSERT ON "emst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
     AND EXISTS (SELECT 1 FROM "emitst" i WHERE i."bank" = NEW."bank" AND i."qnnumber" = NEW."qnnumber"
             AND i."version" = NEW."version" AND i."testno" = NEW."testno")
BEGIN
    INSERT INTO "emitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NULL);
END;
DROP TRIGGER IF EXISTS "emst_sum_delete";
CREATE TRIGGER "emst_sum_delete" AFTER DELETE ON "emst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
     AND EXISTS (SELECT 1 FROM "emitst" i WHERE i."bank" = OLD."bank" AND i."qnnumber" = OLD."qnnumber"
             AND i."version" = OLD."version" AND i."testno" = OLD."testno")
BEGIN
    INSERT INTO "emitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", NULL);
END;
DROP TRIGGER IF EXISTS "emst_sum_update";
CREATE TRIGGER "emst_sum_update" AFTER UPDATE OF "bank", "qnnumber", "version", "testno" ON "emst"
WHEN NOT EXISTS (SELECT 1 FROM "stsumhold")
BEGIN
    INSERT INTO "emitstsum_refresh" VALUES (OLD."bank", OLD."qnnumber", OLD."version", NULL);
    INSERT INTO "emitstsum_refresh" VALUES (NEW."bank", NEW."qnnumber", NEW."version", NULL);
END;
