-- Change of this step: the settings rows get the change counter and the user and moment of the last change that
-- edited rows carry, so that an examination template, whose settings are rows of one section, is saved only over
-- the version its window read. CreateTables gives the columns already; a database made before it gets them here.
ALTER TABLE "userconfig" ADD COLUMN "rowversion" INTEGER NOT NULL DEFAULT 0;
ALTER TABLE "userconfig" ADD COLUMN "rowchangedby" TEXT COLLATE NOCASE;
ALTER TABLE "userconfig" ADD COLUMN "rowchanged" TEXT;
