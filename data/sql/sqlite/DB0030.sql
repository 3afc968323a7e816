-- The import ranges of the global settings were kept multiplied by 1000 under older names.
-- A new key is replaced only where its old key is still present, so converted settings are left alone.
DELETE FROM "userconfig"
WHERE "configroot" = 'TLHV' AND "configsection" = 'Import' AND "configkey" = 'Live Facility Low'
  AND EXISTS (SELECT 1 FROM "userconfig" "o" WHERE "o"."configroot" = 'TLHV' AND "o"."configsection" = 'Import'
              AND "o"."configkey" = 'FacilityLow');
DELETE FROM "userconfig"
WHERE "configroot" = 'TLHV' AND "configsection" = 'Import' AND "configkey" = 'Live Facility High'
  AND EXISTS (SELECT 1 FROM "userconfig" "o" WHERE "o"."configroot" = 'TLHV' AND "o"."configsection" = 'Import'
              AND "o"."configkey" = 'FacilityHigh');
DELETE FROM "userconfig"
WHERE "configroot" = 'TLHV' AND "configsection" = 'Import' AND "configkey" = 'Live Biserial'
  AND EXISTS (SELECT 1 FROM "userconfig" "o" WHERE "o"."configroot" = 'TLHV' AND "o"."configsection" = 'Import'
              AND "o"."configkey" = 'Biserial');
UPDATE "userconfig" SET "configkey" = 'Live Facility Low',
    "configvalue" = CASE WHEN CAST(trim("configvalue") AS REAL) / 1000.0 = CAST(CAST(trim("configvalue") AS REAL) / 1000.0 AS INTEGER)
        THEN CAST(CAST(CAST(trim("configvalue") AS REAL) / 1000.0 AS INTEGER) AS TEXT)
        ELSE CAST(CAST(trim("configvalue") AS REAL) / 1000.0 AS TEXT) END
WHERE "configroot" = 'TLHV' AND "configsection" = 'Import' AND "configkey" = 'FacilityLow'
  AND (trim("configvalue") <> '' AND trim("configvalue") NOT GLOB '*[^0-9.+-]*' AND trim("configvalue") GLOB '*[0-9]*' AND substr(trim("configvalue"), 2) NOT GLOB '*[+-]*' AND length(trim("configvalue")) - length(replace(trim("configvalue"), '.', '')) <= 1);
UPDATE "userconfig" SET "configkey" = 'Live Facility High',
    "configvalue" = CASE WHEN CAST(trim("configvalue") AS REAL) / 1000.0 = CAST(CAST(trim("configvalue") AS REAL) / 1000.0 AS INTEGER)
        THEN CAST(CAST(CAST(trim("configvalue") AS REAL) / 1000.0 AS INTEGER) AS TEXT)
        ELSE CAST(CAST(trim("configvalue") AS REAL) / 1000.0 AS TEXT) END
WHERE "configroot" = 'TLHV' AND "configsection" = 'Import' AND "configkey" = 'FacilityHigh'
  AND (trim("configvalue") <> '' AND trim("configvalue") NOT GLOB '*[^0-9.+-]*' AND trim("configvalue") GLOB '*[0-9]*' AND substr(trim("configvalue"), 2) NOT GLOB '*[+-]*' AND length(trim("configvalue")) - length(replace(trim("configvalue"), '.', '')) <= 1);
UPDATE "userconfig" SET "configkey" = 'Live Biserial',
    "configvalue" = CASE WHEN CAST(trim("configvalue") AS REAL) / 1000.0 = CAST(CAST(trim("configvalue") AS REAL) / 1000.0 AS INTEGER)
        THEN CAST(CAST(CAST(trim("configvalue") AS REAL) / 1000.0 AS INTEGER) AS TEXT)
        ELSE CAST(CAST(trim("configvalue") AS REAL) / 1000.0 AS TEXT) END
WHERE "configroot" = 'TLHV' AND "configsection" = 'Import' AND "configkey" = 'Biserial'
  AND (trim("configvalue") <> '' AND trim("configvalue") NOT GLOB '*[^0-9.+-]*' AND trim("configvalue") GLOB '*[0-9]*' AND substr(trim("configvalue"), 2) NOT GLOB '*[+-]*' AND length(trim("configvalue")) - length(replace(trim("configvalue"), '.', '')) <= 1);
