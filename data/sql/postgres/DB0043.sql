-- Change of this step: locks.lockedsession, the program session that holds a lock, so that the locks of a
-- session that ended without giving them back (a killed program) can be given back at its user's next log-on.
-- CreateTables gives the column already; a database made before it gets it here.
ALTER TABLE "locks" ADD COLUMN "lockedsession" citext;
