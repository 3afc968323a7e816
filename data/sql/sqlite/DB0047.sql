-- Change of this step: locks.lockedbackend and locks.lockedbackendstart, the server session that wrote a lock.
-- The embedded database has no server sessions and leaves them empty; it has the columns so that both backends keep
-- one schema. CreateTables gives them already; a database made before it gets them here.
ALTER TABLE "locks" ADD COLUMN "lockedbackend" INTEGER;
ALTER TABLE "locks" ADD COLUMN "lockedbackendstart" TEXT;
