-- Change of this step: an index on the test number of every question statistics table, so that the records of a
-- sitting are found without reading every use of every question; the triggers that keep the item-statistics sums
-- leave them alone for rows that cannot change them, as the embedded database's triggers do, and make them anew
-- grouping by the questions' places instead of their bank names. CreateTables gives these already; a database
-- made before it gets them here.

-- On a database that has them the statements below skip what is there; the server need not say so.
SET LOCAL client_min_messages = warning;

CREATE INDEX IF NOT EXISTS "ix_scast_testno" ON "scast" ("testno");
CREATE INDEX IF NOT EXISTS "ix_mtfst_testno" ON "mtfst" ("testno");
CREATE INDEX IF NOT EXISTS "ix_stfst_testno" ON "stfst" ("testno");
CREATE INDEX IF NOT EXISTS "ix_emst_testno" ON "emst" ("testno");
CREATE INDEX IF NOT EXISTS "ix_essayst_testno" ON "essayst" ("testno");
CREATE INDEX IF NOT EXISTS "ix_swast_testno" ON "swast" ("testno");
CREATE INDEX IF NOT EXISTS "ix_oscest_testno" ON "oscest" ("testno");

-- Tells the function its trigger names which questions a statement on a statistics table touched. Item rows count
-- only while their use is recorded (a row of the same test in the question's table): added rows whose partner rows
-- are not there, and deleted item rows whose use is gone, change no sum and rebuild nothing. The second argument
-- names the partner table, the third says the table holds item rows. A deleted use always rebuilds, since its item
-- rows may have gone in the same statement (a deleted bank).
CREATE OR REPLACE FUNCTION "stsum_changed"() RETURNS trigger LANGUAGE plpgsql AS $body$
DECLARE
    b citext[];
    n integer[];
    v integer[];
    paired constant text := 'SELECT array_agg(k."bank"), array_agg(k."qnnumber"), array_agg(k."version") '
        'FROM (SELECT DISTINCT r."bank", r."qnnumber", r."version" FROM %I r WHERE EXISTS (SELECT 1 FROM %I p '
        'WHERE p."bank" = r."bank" AND p."qnnumber" = r."qnnumber" AND p."version" = r."version" '
        'AND p."testno" = r."testno")) k';
BEGIN
    IF TG_OP = 'INSERT' AND TG_NARGS > 1 THEN
        EXECUTE format(paired, 'newrows', TG_ARGV[1]) INTO b, n, v;
    ELSIF TG_OP = 'DELETE' AND TG_NARGS > 2 AND TG_ARGV[2] = 'items' THEN
        EXECUTE format(paired, 'oldrows', TG_ARGV[1]) INTO b, n, v;
    ELSIF TG_OP = 'INSERT' THEN
        SELECT array_agg(k."bank"), array_agg(k."qnnumber"), array_agg(k."version") INTO b, n, v
        FROM (SELECT DISTINCT "bank", "qnnumber", "version" FROM "newrows") k;
    ELSIF TG_OP = 'DELETE' THEN
        SELECT array_agg(k."bank"), array_agg(k."qnnumber"), array_agg(k."version") INTO b, n, v
        FROM (SELECT DISTINCT "bank", "qnnumber", "version" FROM "oldrows") k;
    ELSE
        SELECT array_agg(k."bank"), array_agg(k."qnnumber"), array_agg(k."version") INTO b, n, v
        FROM (SELECT "bank", "qnnumber", "version" FROM "oldrows"
              UNION SELECT "bank", "qnnumber", "version" FROM "newrows") k;
    END IF;
    IF b IS NOT NULL THEN
        EXECUTE format('SELECT %I($1, $2, $3)', TG_ARGV[0]) USING b, n, v;
    END IF;
    RETURN NULL;
END
$body$;
CREATE OR REPLACE FUNCTION "mtfitstsum_rebuild"("banks" citext[], "numbers" integer[], "versions" integer[])
RETURNS void LANGUAGE sql AS $body$
    DELETE FROM "mtfitstsum" m USING unnest("banks", "numbers", "versions") AS k("bank", "qnnumber", "version")
    WHERE m."bank" = k."bank" AND m."qnnumber" = k."qnnumber" AND m."version" = k."version";
    -- Grouped by each question's place in the list rather than by its bank name, which compares without case
    -- at a far higher cost.
    INSERT INTO "mtfitstsum"
    SELECT MIN(i."qbank"), MIN(i."qnumber"), MIN(i."qversion"), i."itemnumber", MIN(i."cands"),
        COUNT(i."facility"), COUNT(NULLIF(i."facility", 0)), SUM(i."facility"), SUM(i."facility" * i."cands"),
        SUM(CASE WHEN i."facility" IS NOT NULL THEN i."cands" END),
        SUM(CASE WHEN i."facility" <> 0 THEN i."cands" END),
        COUNT(i."biserial"), COUNT(NULLIF(i."biserial", 0)), SUM(i."biserial"),
        COUNT(i."itemdisc"), COUNT(NULLIF(i."itemdisc", 0)), SUM(i."itemdisc")
    FROM (SELECT k."place", k."bank" AS "qbank", k."qnnumber" AS "qnumber", k."version" AS "qversion", t.*,
              CASE WHEN ABS(t."pointbiser") <= 1.0001 THEN t."pointbiser" END AS "biserial"
          FROM (SELECT row_number() OVER () AS "place", d.*
                FROM (SELECT DISTINCT * FROM unnest("banks", "numbers", "versions") AS u("bank", "qnnumber", "version")) d) k
          JOIN "mtfitst" t ON t."bank" = k."bank" AND t."qnnumber" = k."qnnumber" AND t."version" = k."version") i
    WHERE EXISTS (SELECT 1 FROM "mtfst" s WHERE s."bank" = i."bank" AND s."qnnumber" = i."qnnumber"
                  AND s."version" = i."version" AND s."testno" = i."testno")
    GROUP BY i."place", i."itemnumber";
$body$;
CREATE OR REPLACE FUNCTION "emitstsum_rebuild"("banks" citext[], "numbers" integer[], "versions" integer[])
RETURNS void LANGUAGE sql AS $body$
    DELETE FROM "emitstsum" m USING unnest("banks", "numbers", "versions") AS k("bank", "qnnumber", "version")
    WHERE m."bank" = k."bank" AND m."qnnumber" = k."qnnumber" AND m."version" = k."version";
    -- Grouped by each question's place in the list rather than by its bank name, which compares without case
    -- at a far higher cost.
    INSERT INTO "emitstsum"
    SELECT MIN(i."qbank"), MIN(i."qnumber"), MIN(i."qversion"), i."itemnumber", MIN(i."cands"),
        COUNT(i."facility"), COUNT(NULLIF(i."facility", 0)), SUM(i."facility"), SUM(i."facility" * i."cands"),
        SUM(CASE WHEN i."facility" IS NOT NULL THEN i."cands" END),
        SUM(CASE WHEN i."facility" <> 0 THEN i."cands" END),
        COUNT(i."biserial"), COUNT(NULLIF(i."biserial", 0)), SUM(i."biserial"),
        COUNT(i."itemdisc"), COUNT(NULLIF(i."itemdisc", 0)), SUM(i."itemdisc")
    FROM (SELECT k."place", k."bank" AS "qbank", k."qnnumber" AS "qnumber", k."version" AS "qversion", t.*,
              CASE WHEN ABS(t."pointbiser") <= 1.0001 THEN t."pointbiser" END AS "biserial"
          FROM (SELECT row_number() OVER () AS "place", d.*
                FROM (SELECT DISTINCT * FROM unnest("banks", "numbers", "versions") AS u("bank", "qnnumber", "version")) d) k
          JOIN "emitst" t ON t."bank" = k."bank" AND t."qnnumber" = k."qnnumber" AND t."version" = k."version") i
    WHERE EXISTS (SELECT 1 FROM "emst" s WHERE s."bank" = i."bank" AND s."qnnumber" = i."qnnumber"
                  AND s."version" = i."version" AND s."testno" = i."testno")
    GROUP BY i."place", i."itemnumber";
$body$;
CREATE OR REPLACE TRIGGER "mtfitst_sum_insert" AFTER INSERT ON "mtfitst" REFERENCING NEW TABLE AS "newrows"
    FOR EACH STATEMENT EXECUTE FUNCTION "stsum_changed"('mtfitstsum_rebuild', 'mtfst');
CREATE OR REPLACE TRIGGER "mtfitst_sum_delete" AFTER DELETE ON "mtfitst" REFERENCING OLD TABLE AS "oldrows"
    FOR EACH STATEMENT EXECUTE FUNCTION "stsum_changed"('mtfitstsum_rebuild', 'mtfst', 'items');
CREATE OR REPLACE TRIGGER "mtfst_sum_insert" AFTER INSERT ON "mtfst" REFERENCING NEW TABLE AS "newrows"
    FOR EACH STATEMENT EXECUTE FUNCTION "stsum_changed"('mtfitstsum_rebuild', 'mtfitst');
CREATE OR REPLACE TRIGGER "emitst_sum_insert" AFTER INSERT ON "emitst" REFERENCING NEW TABLE AS "newrows"
    FOR EACH STATEMENT EXECUTE FUNCTION "stsum_changed"('emitstsum_rebuild', 'emst');
CREATE OR REPLACE TRIGGER "emitst_sum_delete" AFTER DELETE ON "emitst" REFERENCING OLD TABLE AS "oldrows"
    FOR EACH STATEMENT EXECUTE FUNCTION "stsum_changed"('emitstsum_rebuild', 'emst', 'items');
CREATE OR REPLACE TRIGGER "emst_sum_insert" AFTER INSERT ON "emst" REFERENCING NEW TABLE AS "newrows"
    FOR EACH STATEMENT EXECUTE FUNCTION "stsum_changed"('emitstsum_rebuild', 'emitst');
