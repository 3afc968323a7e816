-- Change of this step: a writer that replaces the statistics of many questions in one transaction may hold the
-- item-statistics sums while it writes and make each question's sums anew once at its end; the triggers that keep
-- the sums leave them alone while the table "stsumhold" holds a row of the writer's transaction. CreateTables
-- gives these already; a database made before it gets them here.

-- On a database that has them the statements below skip what is there; the server need not say so.
SET LOCAL client_min_messages = warning;

-- While a writer that replaces the statistics of many questions in one transaction holds the sums (a row here with
-- its transaction's number, which it adds and deletes again inside that transaction, so no one else ever sees it),
-- the triggers leave them alone and the writer makes the sums of every question it wrote anew once at its end,
-- instead of at every statement it runs. A row left behind by any means holds no other transaction.
CREATE TABLE IF NOT EXISTS "stsumhold" (
    "holder" bigint NOT NULL
);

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
    IF EXISTS (SELECT 1 FROM "stsumhold" WHERE "holder" = txid_current()) THEN
        RETURN NULL;
    END IF;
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
