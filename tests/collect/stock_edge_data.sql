-- Generated movement data for comparing the stock statement with the
-- four-branch reference (StockSummaryTest.cpp). A few thousand lines, dense in
-- the cases where the branch conditions meet NULLs, reversals, negative
-- amounts, zero quantities, moves from a warehouse to itself, lines after the
-- last day and missing headers. Loaded before each test, so it starts by
-- emptying the tables it uses. The seed is fixed: a failure shows the same
-- data every time.
--
-- Quantities are NULL, 0 or multiples of 0.25 below 200 in magnitude: every
-- partial sum of a few thousand of them is exact in double precision, so the
-- order in which a statement adds them up cannot change a sum, and the two
-- statements' results can be compared without a tolerance.

TRUNCATE mennyisegi_egyseg, tetel_fajtak, afa_kulcs, tetel, tetel_raktar, partner,
         raktar_mozgas_fej, raktar_mozgas, bizonylatszoveg_fej,
         _quelmar_inventory, _quelmar_customer_indirekt RESTART IDENTITY;

SELECT setseed(0.5731);

INSERT INTO mennyisegi_egyseg (kod, megnevezes, lang_00000409) VALUES (1, 'darab', 'pcs'), (2, 'karton', 'box');
INSERT INTO tetel_fajtak (kod, megnevezes) VALUES (18, 'Quelmar'), (1, 'egyéb');
INSERT INTO afa_kulcs (kod, megnevezes, szazalek) VALUES (1, '27%', 27);

-- 600 items, item i with key 1000 + i and code 'G' || i. About one in ten is
-- not reported (another kind or item type 0) and one in ten has no row for
-- warehouse 1 (rows for warehouses 0 and 2 let the statements be compared for
-- those warehouses too); half carry a text code, so that items with a stock of 0 (or
-- -0, or a NULL sum) are listed too.
INSERT INTO tetel (kod, sor2, sor3, szoveges_kod, lang_0000040e, mennyisegi_egyseg,
                   fajta1, fajta2, fajta3, fajta4, fajta5, fajta6, afa_kulcs, tetel_tipus)
SELECT 1000 + i, 'S2-' || i, 'G' || lpad(i::text, 4, '0'),
       CASE WHEN random() < 0.5 THEN '' ELSE (i % 7)::text END,
       'Áru ' || i, 1 + (i % 2),
       CASE WHEN random() < 0.05 THEN 1 ELSE 18 END, 1, 1, 1, 1, 1, 1,
       CASE WHEN random() < 0.05 THEN 0 ELSE 1 END
  FROM generate_series(1, 600) i;

INSERT INTO tetel_raktar (tetel_kod, raktar_kod)
SELECT kod, w
  FROM (SELECT kod, w, random() AS r FROM tetel, (VALUES (0), (1), (2)) v(w)) x
 WHERE r < CASE w WHEN 1 THEN 0.9 ELSE 0.4 END;
INSERT INTO tetel_raktar (tetel_kod, raktar_kod)
SELECT kod, 1 FROM tetel WHERE kod % 13 = 0;  -- a second row for the same warehouse

-- 500 headers, keys 5001..5500, dated 2024-01-01 .. 2025-08-22, a few without a
-- date. One in four reverses another document, one in ten has no reversal key.
INSERT INTO raktar_mozgas_fej (kod, kelte, datum, bizonylatszam, bizonylat_fajta, partner_kod,
                               sztornozott_bizonylat_kod)
SELECT 5000 + h, d, CASE WHEN random() < 0.03 THEN NULL ELSE d END, 'GB-' || h, 1, 1,
       CASE WHEN r < 0.10 THEN NULL WHEN r < 0.35 THEN 5001 + floor(random() * 500)::int ELSE 0 END
  FROM (SELECT h, date '2024-01-01' + floor(random() * 600)::int AS d, random() AS r
          FROM generate_series(1, 500) h) x;

-- 4000 lines. Header keys run to 5540, so about one line in thirteen has no
-- header; items 1..300 take most lines, items 301..600 only one or two each
-- (or none), so that one line can decide an item's row; lines of items
-- 521..560 mostly have a quantity of 0 (a stock of 0 or -0) and every line of
-- items 561..600 has a NULL quantity (a NULL sum). Each column takes NULL and its other
-- notable values independently, except that a line whose target and source
-- warehouse are the same never has a quantity of exactly 0 (see the test).
INSERT INTO raktar_mozgas (fej_kod, tetel_kod, mennyiseg, cel_raktar_kod, forras_raktar_kod,
                           netto_osszeg_huf, csak_fobizonylat_tetel)
SELECT CASE WHEN random() < 0.02 THEN NULL ELSE 5001 + floor(random() * 540)::int END,
       1000 + i,
       CASE WHEN q < 0.10 OR i > 560 THEN NULL
            WHEN (q < 0.25 OR i > 520) AND c IS DISTINCT FROM s THEN 0
            ELSE (floor(random() * 1200) - 300) / 4.0 END,
       c, s,
       CASE WHEN n < 0.12 THEN NULL WHEN n < 0.20 THEN 0
            WHEN n < 0.45 THEN -round((random() * 10000)::numeric, 2)
            ELSE round((random() * 10000)::numeric, 2) END,
       CASE WHEN m < 0.05 THEN NULL WHEN m < 0.85 THEN 0 WHEN m < 0.95 THEN 1 ELSE 5 END
  FROM (SELECT q, n, m,
               CASE WHEN i < 0.85 THEN 1 + floor(random() * 300)::int
                    ELSE 301 + floor(random() * 300)::int END AS i,
               CASE WHEN c < 0.08 THEN NULL WHEN c < 0.30 THEN 0 WHEN c < 0.75 THEN 1 ELSE 2 END AS c,
               CASE WHEN s < 0.08 THEN NULL WHEN s < 0.45 THEN 0 WHEN s < 0.78 THEN 1 ELSE 2 END AS s
          FROM (SELECT random() AS i, random() AS q, random() AS c, random() AS s, random() AS n,
                       random() AS m
                  FROM generate_series(1, 4000)) r) x;

-- Statistics, as the ERP's tables have them; without them the planner joins
-- the lines by nested loops and the comparison takes seconds instead.
ANALYZE tetel, tetel_raktar, raktar_mozgas_fej, raktar_mozgas;
