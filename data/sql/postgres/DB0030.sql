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
    "configvalue" = CASE WHEN trim("configvalue") ~ '^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)$' THEN CAST(CAST(trim("configvalue") AS double precision) / 1000 AS TEXT)
        ELSE "configvalue" END
WHERE "configroot" = 'TLHV' AND "configsection" = 'Import' AND "configkey" = 'FacilityLow'
  AND trim("configvalue") ~ '^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)$';
UPDATE "userconfig" SET "configkey" = 'Live Facility High',
    "configvalue" = CASE WHEN trim("configvalue") ~ '^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)$' THEN CAST(CAST(trim("configvalue") AS double precision) / 1000 AS TEXT)
        ELSE "configvalue" END
WHERE "configroot" = 'TLHV' AND "configsection" = 'Import' AND "configkey" = 'FacilityHigh'
  AND trim("configvalue") ~ '^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)$';
UPDATE "userconfig" SET "configkey" = 'Live Biserial',
    "configvalue" = CASE WHEN trim("configvalue") ~ '^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)$' THEN CAST(CAST(trim("configvalue") AS double precision) / 1000 AS TEXT)
        ELSE "configvalue" END
WHERE "configroot" = 'TLHV' AND "configsection" = 'Import' AND "configkey" = 'Biserial'
  AND trim("configvalue") ~ '^[-+]?([0-9]+[.]?[0-9]*|[.][0-9]+)$';
