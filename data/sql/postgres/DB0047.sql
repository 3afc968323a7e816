-- Change of this step: locks.lockedbackend and locks.lockedbackendstart, the server session (its process and the
-- moment it started) that wrote a lock, so that a lock whose server session has ended keeps no user of any machine
-- out. CreateTables gives the columns already; a database made before it gets them here.
ALTER TABLE "locks" ADD COLUMN "lockedbackend" integer;
ALTER TABLE "locks" ADD COLUMN "lockedbackendstart" timestamptz;
