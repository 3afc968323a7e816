-- Administrators may back up the database.
UPDATE "admin" SET "backup" = 1 WHERE "level" >= 4;
