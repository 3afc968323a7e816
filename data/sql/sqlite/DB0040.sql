-- Each exam version's questions are numbered in their own block of 10000 starting at base + 1.
-- The lowest number of every block is taken before anything moves, and the items follow their questions.
CREATE TEMPORARY TABLE "th_renumber" AS
SELECT "examno", "version", MIN("examqnno") AS "lowest"
FROM "examqn"
WHERE "version" IS NOT NULL
GROUP BY "examno", "version"
HAVING MIN("examqnno") <> 10000 * ("version" + 1) + 1;

UPDATE "examitem" SET "examqnno" = 10000 * ("version" + 1) + "examqnno" + 1
    - (SELECT r."lowest" FROM "th_renumber" r WHERE r."examno" = "examitem"."examno" AND r."version" = "examitem"."version")
WHERE EXISTS (SELECT 1 FROM "th_renumber" r WHERE r."examno" = "examitem"."examno" AND r."version" = "examitem"."version");

UPDATE "examqn" SET "examqnno" = 10000 * ("version" + 1) + "examqnno" + 1
    - (SELECT r."lowest" FROM "th_renumber" r WHERE r."examno" = "examqn"."examno" AND r."version" = "examqn"."version")
WHERE EXISTS (SELECT 1 FROM "th_renumber" r WHERE r."examno" = "examqn"."examno" AND r."version" = "examqn"."version");

DROP TABLE "th_renumber";
