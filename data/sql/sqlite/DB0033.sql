-- Statistics rows of a station item or response belong to sheet 0 unless they say otherwise.
UPDATE "osceitst" SET "sheetno" = 0 WHERE "sheetno" IS NULL;
UPDATE "oscerespst" SET "sheetno" = 0 WHERE "sheetno" IS NULL;
