-- Change of this step: a lock belongs to the program session that took it, not to a server session. Table
-- "locksessions" holds one row per running program that holds locks: its random identity, what lets a program on
-- the same machine see whether it still runs, and the lease it renews ("renewed" in the database's own time, UTC,
-- "lease" in seconds). The server-session columns of "locks" go. CreateTables gives this already; a database made
-- before it gets it here.
CREATE TABLE IF NOT EXISTS "locksessions" (
    "session" TEXT COLLATE NOCASE NOT NULL PRIMARY KEY,
    "host" TEXT COLLATE NOCASE,
    "machine" TEXT COLLATE NOCASE,
    "boot" TEXT COLLATE NOCASE,
    "pidns" TEXT COLLATE NOCASE,
    "pid" INTEGER,
    "pidstart" INTEGER,
    "lease" INTEGER NOT NULL,
    "renewed" TEXT NOT NULL
);
ALTER TABLE "locks" DROP COLUMN "lockedbackend";
ALTER TABLE "locks" DROP COLUMN "lockedbackendstart";
