-- Change of this step: tables mtfitstsum and emitstsum, the item-statistics sums of each question and item that
-- the question list's item means read, kept by triggers on the item and question statistics tables. CreateTables
-- gives them already; a database made before it gets them here, filled from the statistics it holds.

-- On a database that has them the statements below skip what is there; the server need not say so.
SET LOCAL client_min_messages = warning;

-- Tells the function its trigger names which questions a statement on a statistics table touched.
CREATE OR REPLACE FUNCTION "stsum_changed"() RETURNS trigger LANGUAGE plpgsql AS $body$
DECLARE
    b citext[];
    n integer[];
    v integer[];
BEGIN
    IF TG_OP = 'INSERT' THEN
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

-- The sums of the item statistics of each question and item, over the item rows of the uses that "mtfst" records:
-- what the question list's item means are computed from, one row per item instead of every use of it. The
-- triggers keep it for every writer of either table; a correlation beyond -1 to 1 (by more than 0.0001) is none
-- an analysis gave and stays out, as the list leaves it out of its means. The columns ending in "nz" count
-- without the zero values, for lists that leave those out.
CREATE TABLE IF NOT EXISTS "mtfitstsum" (
    "bank" citext NOT NULL,
    "qnnumber" integer NOT NULL,
    "version" integer NOT NULL,
    "itemnumber" integer NOT NULL,
    "mincands" integer,
    "facilities" bigint NOT NULL,
    "facilitiesnz" bigint NOT NULL,
    "facilitysum" double precision,
    "weightedsum" double precision,
    "weights" bigint,
    "weightsnz" bigint,
    "biserials" bigint NOT NULL,
    "biserialsnz" bigint NOT NULL,
    "biserialsum" double precision,
    "discs" bigint NOT NULL,
    "discsnz" bigint NOT NULL,
    "discsum" double precision,
    PRIMARY KEY ("bank", "qnnumber", "version", "itemnumber")
);

-- Makes the sums of the questions named (bank, number and version at the same places) anew.
CREATE OR REPLACE FUNCTION "mtfitstsum_rebuild"("banks" citext[], "numbers" integer[], "versions" integer[])
RETURNS void LANGUAGE sql AS $body$
    DELETE FROM "mtfitstsum" m USING unnest("banks", "numbers", "versions") AS k("bank", "qnnumber", "version")
    WHERE m."bank" = k."bank" AND m."qnnumber" = k."qnnumber" AND m."version" = k."version";
    INSERT INTO "mtfitstsum"
    SELECT i."bank", i."qnnumber", i."version", i."itemnumber", MIN(i."cands"),
        COUNT(i."facility"), COUNT(NULLIF(i."facility", 0)), SUM(i."facility"), SUM(i."facility" * i."cands"),
        SUM(CASE WHEN i."facility" IS NOT NULL THEN i."cands" END),
        SUM(CASE WHEN i."facility" <> 0 THEN i."cands" END),
        COUNT(i."biserial"), COUNT(NULLIF(i."biserial", 0)), SUM(i."biserial"),
        COUNT(i."itemdisc"), COUNT(NULLIF(i."itemdisc", 0)), SUM(i."itemdisc")
    FROM (SELECT t.*, CASE WHEN ABS(t."pointbiser") <= 1.0001 THEN t."pointbiser" END AS "biserial"
          FROM "mtfitst" t
          JOIN (SELECT DISTINCT * FROM unnest("banks", "numbers", "versions") AS u("bank", "qnnumber", "version")) k
          ON t."bank" = k."bank" AND t."qnnumber" = k."qnnumber" AND t."version" = k."version") i
    WHERE EXISTS (SELECT 1 FROM "mtfst" s WHERE s."bank" = i."bank" AND s."qnnumber" = i."qnnumber"
                  AND s."version" = i."version" AND s."testno" = i."testno")
    GROUP BY i."bank", i."qnnumber", i."version", i."itemnumber";
$body$;
CREATE OR REPLACE TRIGGER "mtfitst_sum_insert" AFTER INSERT ON "mtfitst" REFERENCING NEW TABLE AS "newrows"
    FOR EACH STATEMENT EXECUTE FUNCTION "stsum_changed"('mtfitstsum_rebuild');
CREATE OR REPLACE TRIGGER "mtfitst_sum_delete" AFTER DELETE ON "mtfitst" REFERENCING OLD TABLE AS "oldrows"
    FOR EACH STATEMENT EXECUTE FUNCTION "stsum_changed"('mtfitstsum_rebuild');
CREATE OR REPLACE TRIGGER "mtfitst_sum_update" AFTER UPDATE ON "mtfitst" REFERENCING OLD TABLE AS "oldrows" NEW TABLE AS "newrows"
    FOR EACH STATEMENT EXECUTE FUNCTION "stsum_changed"('mtfitstsum_rebuild');
CREATE OR REPLACE TRIGGER "mtfst_sum_insert" AFTER INSERT ON "mtfst" REFERENCING NEW TABLE AS "newrows"
    FOR EACH STATEMENT EXECUTE FUNCTION "stsum_changed"('mtfitstsum_rebuild');
CREATE OR REPLACE TRIGGER "mtfst_sum_delete" AFTER DELETE ON "mtfst" REFERENCING OLD TABLE AS "oldrows"
    FOR EACH STATEMENT EXECUTE FUNCTION "stsum_changed"('mtfitstsum_rebuild');
CREATE OR REPLACE TRIGGER "mtfst_sum_update" AFTER UPDATE ON "mtfst" REFERENCING OLD TABLE AS "oldrows" NEW TABLE AS "newrows"
    FOR EACH STATEMENT EXECUTE FUNCTION "stsum_changed"('mtfitstsum_rebuild');

-- The sums of the item statistics of each question and item, over the item rows of the uses that "emst" records:
-- what the question list's item means are computed from, one row per item instead of every use of it. The
-- triggers keep it for every writer of either table; a correlation beyond -1 to 1 (by more than 0.0001) is none
-- an analysis gave and stays out, as the list leaves it out of its means. The columns ending in "nz" count
-- without the zero values, for lists that leave those out.
CREATE TABLE IF NOT EXISTS "emitstsum" (
    "bank" citext NOT NULL,
    "qnnumber" integer NOT NULL,
    "version" integer NOT NULL,
    "itemnumber" integer NOT NULL,
    "mincands" integer,
    "facilities" bigint NOT NULL,
    "facilitiesnz" bigint NOT NULL,
    "facilitysum" double precision,
    "weightedsum" double precision,
    "weights" bigint,
    "weightsnz" bigint,
    "biserials" bigint NOT NULL,
    "biserialsnz" bigint NOT NULL,
    "biserialsum" double precision,
    "discs" bigint NOT NULL,
    "discsnz" bigint NOT NULL,
    "discsum" double precision,
    PRIMARY KEY ("bank", "qnnumber", "version", "itemnumber")
);

-- Makes the sums of the questions named (bank, number and version at the same places) anew.
CREATE OR REPLACE FUNCTION "emitstsum_rebuild"("banks" citext[], "numbers" integer[], "versions" integer[])
RETURNS void LANGUAGE sql AS $body$
    DELETE FROM "emitstsum" m USING unnest("banks", "numbers", "versions") AS k("bank", "qnnumber", "version")
    WHERE m."bank" = k."bank" AND m."qnnumber" = k."qnnumber" AND m."version" = k."version";
    INSERT INTO "emitstsum"
    SELECT i."bank", i."qnnumber", i."version", i."itemnumber", MIN(i."cands"),
        COUNT(i."facility"), COUNT(NULLIF(i."facility", 0)), SUM(i."facility"), SUM(i."facility" * i."cands"),
        SUM(CASE WHEN i."facility" IS NOT NULL THEN i."cands" END),
        SUM(CASE WHEN i."facility" <> 0 THEN i."cands" END),
        COUNT(i."biserial"), COUNT(NULLIF(i."biserial", 0)), SUM(i."biserial"),
        COUNT(i."itemdisc"), COUNT(NULLIF(i."itemdisc", 0)), SUM(i."itemdisc")
    FROM (SELECT t.*, CASE WHEN ABS(t."pointbiser") <= 1.0001 THEN t."pointbiser" END AS "biserial"
          FROM "emitst" t
          JOIN (SELECT DISTINCT * FROM unnest("banks", "numbers", "versions") AS u("bank", "qnnumber", "version")) k
          ON t."bank" = k."bank" AND t."qnnumber" = k."qnnumber" AND t."version" = k."version") i
    WHERE EXISTS (SELECT 1 FROM "emst" s WHERE s."bank" = i."bank" AND s."qnnumber" = i."qnnumber"
                  AND s."version" = i."version" AND s."testno" = i."testno")
    GROUP BY i."bank", i."qnnumber", i."version", i."itemnumber";
$body$;
CREATE OR REPLACE TRIGGER "emitst_sum_insert" AFTER INSERT ON "emitst" REFERENCING NEW TABLE AS "newrows"
    FOR EACH STATEMENT EXECUTE FUNCTION "stsum_changed"('emitstsum_rebuild');
CREATE OR REPLACE TRIGGER "emitst_sum_delete" AFTER DELETE ON "emitst" REFERENCING OLD TABLE AS "oldrows"
    FOR EACH STATEMENT EXECUTE FUNCTION "stsum_changed"('emitstsum_rebuild');
CREATE OR REPLACE TRIGGER "emitst_sum_update" AFTER UPDATE ON "emitst" REFERENCING OLD TABLE AS "oldrows" NEW TABLE AS "newrows"
    FOR EACH STATEMENT EXECUTE FUNCTION "stsum_changed"('emitstsum_rebuild');
CREATE OR REPLACE TRIGGER "emst_sum_insert" AFTER INSERT ON "emst" REFERENCING NEW TABLE AS "newrows"
    FOR EACH STATEMENT EXECUTE FUNCTION "stsum_changed"('emitstsum_rebuild');
CREATE OR REPLACE TRIGGER "emst_sum_delete" AFTER DELETE ON "emst" REFERENCING OLD TABLE AS "oldrows"
    FOR EACH STATEMENT EXECUTE FUNCTION "stsum_changed"('emitstsum_rebuild');
CREATE OR REPLACE TRIGGER "emst_sum_update" AFTER UPDATE ON "emst" REFERENCING OLD TABLE AS "oldrows" NEW TABLE AS "newrows"
    FOR EACH STATEMENT EXECUTE FUNCTION "stsum_changed"('emitstsum_rebuild');

DELETE FROM "mtfitstsum";
SELECT "mtfitstsum_rebuild"(array_agg(k."bank"), array_agg(k."qnnumber"), array_agg(k."version"))
FROM (SELECT DISTINCT "bank", "qnnumber", "version" FROM "mtfitst") k;
DELETE FROM "emitstsum";
SELECT "emitstsum_rebuild"(array_agg(k."bank"), array_agg(k."qnnumber"), array_agg(k."version"))
FROM (SELECT DISTINCT "bank", "qnnumber", "version" FROM "emitst") k;
