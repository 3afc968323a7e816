-- Change of this step: a lock belongs to the program session that took it, not to a server session. Table
-- "locksessions" holds one row per running program that holds locks: its random identity, what lets a program on
-- the same machine see whether it still runs, and the lease it renews ("renewed" by the server's clock, "lease" in
-- seconds). The server-session columns of "locks" go. CreateTables gives this already; a database made before it
-- gets it here.
SET LOCAL client_min_messages = warning;
CREATE TABLE IF NOT EXISTS "locksessions" (
    "session" citext NOT NULL PRIMARY KEY,
    "host" citext,
    "machine" citext,
    "boot" citext,
    "pidns" citext,
    "pid" integer,
    "pidstart" bigint,
    "lease" integer NOT NULL,
    "renewed" timestamptz NOT NULL
);
ALTER TABLE "locks" DROP COLUMN "lockedbackend";
ALTER TABLE "locks" DROP COLUMN "lockedbackendstart";
