-- Data for the report statement tests. Every row is here for one case; the
-- comments say which. Loaded before each test, so it starts by emptying the
-- tables it uses.

TRUNCATE mennyisegi_egyseg, tetel_fajtak, afa_kulcs, tetel, tetel_raktar, partner,
         raktar_mozgas_fej, raktar_mozgas, bizonylatszoveg_fej,
         _quelmar_inventory, _quelmar_customer_indirekt RESTART IDENTITY;

INSERT INTO mennyisegi_egyseg (kod, megnevezes, lang_00000409) VALUES (1, 'darab', 'pcs');
INSERT INTO tetel_fajtak (kod, megnevezes) VALUES (18, 'Quelmar'), (1, 'egyéb');
INSERT INTO afa_kulcs (kod, megnevezes, szazalek) VALUES (1, '27%', 27);

-- ---------------------------------------------------------------- sales ----

-- Partner 1's own tax number is on the indirect list; partner 2's is not.
INSERT INTO partner (kod, nev, adoszam, quelmar_customer_type, partner_iszam) VALUES
    (1, 'Első Kft.', '11111111-2-13', 'A1', '1234'),
    (2, 'Második Bt.', '22222222-2-42', 'B2', '6720');
INSERT INTO _quelmar_customer_indirekt (adoszam, nev) VALUES ('11111111-2-13', 'Első Kft.');

-- Sales items: QX900 is not of kind 18. They have no other kinds, so they
-- never reach the stock list.
INSERT INTO tetel (kod, sor2, sor3, szoveges_kod, lang_0000040e, mennyisegi_egyseg, fajta1, afa_kulcs, tetel_tipus) VALUES
    (101, 'QA-200', 'QA200', '', 'Quelmar kettő', 1, 18, 1, 1),
    (102, 'QA-100', 'QA100', '', 'Quelmar egy', 1, 18, 1, 1),
    (103, 'QX-900', 'QX900', '', 'Idegen áru', 1, 1, 1, 1);

-- Document numbers run against the dates so that the order shows.
INSERT INTO raktar_mozgas_fej (kod, kelte, datum, bizonylatszam, bizonylat_fajta, forras_raktar_kod, partner_kod) VALUES
    (201, '2025-03-31', '2025-03-31', 'SZ-0002', 5, 1, 1),  -- last day; printed number differs
    (202, '2025-03-05', '2025-03-05', 'SZ-0003', 5, 1, 2),  -- partner 2, printed number listed
    (203, '2025-03-01', '2025-03-01', 'SZ-0001', 5, 1, 1),  -- first day
    (204, '2025-02-28', '2025-03-01', 'SZ-0000', 5, 1, 1),  -- day before (by issue date)
    (205, '2025-04-01', '2025-03-31', 'SZ-0009', 5, 1, 1),  -- day after (by issue date)
    (206, '2025-03-10', '2025-03-10', 'SZ-0005', 6, 1, 1),  -- another kind
    (207, '2025-03-10', '2025-03-10', 'SZ-0006', 5, 0, 1),  -- no source warehouse
    (208, '2023-02-28', '2023-02-28', 'SZ-2302', 5, 1, 1),
    (209, '2023-03-01', '2023-03-01', 'SZ-2303', 5, 1, 1),
    (210, '2024-02-29', '2024-02-29', 'SZ-2402', 5, 1, 1),
    (211, '2024-03-01', '2024-03-01', 'SZ-2403', 5, 1, 1);

INSERT INTO bizonylatszoveg_fej (fej_kod, partner_adoszam) VALUES
    (201, '11111111-9-99'),
    (202, '11111111-2-13'),
    (203, '11111111-2-13'),
    (204, '11111111-2-13'), (205, '11111111-2-13'), (206, '11111111-2-13'), (207, '11111111-2-13'),
    (208, '11111111-2-13'), (209, '11111111-2-13'), (210, '11111111-2-13'), (211, '11111111-2-13');

-- Sales lines leave the line warehouses at 0: they do not touch the stock.
INSERT INTO raktar_mozgas (fej_kod, tetel_kod, mennyiseg) VALUES
    (201, 102, 4),
    (202, 102, 3),
    (203, 101, 2), (203, 102, 1), (203, 103, 7),
    (204, 102, 1), (205, 102, 1), (206, 102, 1), (207, 102, 1),
    (208, 102, 1), (209, 102, 1), (210, 102, 1), (211, 102, 1);

-- ---------------------------------------------------------------- stock ----

-- Items S01..S19 with keys 59..41 (item Sn has key 60 - n), so key order is
-- not code order; inserted out of code order as well. Every item resolves all
-- its keys and has an item-per-warehouse row for warehouse 1 unless its
-- comment says otherwise.
INSERT INTO tetel (kod, sor2, sor3, szoveges_kod, lang_0000040e, mennyisegi_egyseg,
                   fajta1, fajta2, fajta3, fajta4, fajta5, fajta6, afa_kulcs, tetel_tipus) VALUES
    (50, 'S2-10', 'S10', '',  'Kávé 10', 1, 18, 1, 1, 1, 1, 1, 1, 1),  -- dated lines across years
    (57, 'S2-03', 'S03', '',  'Kávé 03', 1, 18, 1, 1, 1, 1, 1, 1, 1),  -- reversal receipt
    (48, 'S2-12', 'S12', '5', 'Kávé 12', 1, 18, 1, 1, 1, 1, 1, 1, 1),  -- stock 0, text code
    (59, 'S2-01', 'S01', '',  'Kávé 01', 1, 18, 1, 1, 1, 1, 1, 1, 1),  -- plain receipt
    (53, 'S2-07', 'S07', '',  'Kávé 07', 1, 18, 1, 1, 1, 1, 1, 1, 1),  -- moves out
    (58, 'S2-02', 'S02', '',  'Kávé 02', 1, 18, 1, 1, 1, 1, 1, 1, 1),  -- negative net, twice
    (49, 'S2-11', 'S11', '',  'Kávé 11', 1, 18, 1, 1, 1, 1, 1, 1, 1),  -- stock 0, no text code
    (55, 'S2-05', 'S05', '',  'Kávé 05', 1, 18, 1, 1, 1, 1, 1, 1, 1),  -- null net, reversing document
    (56, 'S2-04', 'S04', '',  'Kávé 04', 1, 18, 1, 1, 1, 1, 1, 1, 1),  -- null net, plain document
    (51, 'S2-09', 'S09', '',  'Kávé 09', 1, 18, 1, 1, 1, 1, 1, 1, 1),  -- main-document-only lines
    (54, 'S2-06', 'S06', '',  'Kávé 06', 1, 18, 1, 1, 1, 1, 1, 1, 1),  -- transfer from 2 into 1
    (52, 'S2-08', 'S08', '',  'Kávé 08', 1, 18, 1, 1, 1, 1, 1, 1, 1),  -- move from 1 to 1
    (47, 'S2-13', 'S13', '3', 'Kávé 13', 1, 18, 1, 1, 1, 1, 1, 1, 1),  -- only warehouse 2 row
    (46, 'S2-14', 'S14', '3', 'Kávé 14', 1, 18, 1, 1, 1, 1, 99, 1, 1), -- kind 6 unknown
    (45, 'S2-15', 'S15', '3', 'Kávé 15', 1, 18, 1, 1, 1, 1, 1, 1, 1),  -- movements only in warehouse 2
    (44, 'S2-16', 'S16', '3', 'Kávé 16', 1, 18, 1, 1, 1, 1, 1, 1, 0),  -- item type 0
    (43, 'S2-17', 'S17', '3', 'Kávé 17', 1, 1, 1, 1, 1, 1, 1, 1, 1),   -- first kind not 18
    (42, 'S2-18', 'S18', '3', 'Kávé 18', 1, 18, 1, 1, 1, 1, 1, 9, 1),  -- VAT key unknown
    (41, 'S2-19', 'S19', '3', 'Kávé 19', 9, 18, 1, 1, 1, 1, 1, 1, 1);  -- unit unknown

INSERT INTO tetel_raktar (tetel_kod, raktar_kod)
    SELECT kod, 1 FROM tetel WHERE kod BETWEEN 41 AND 59 AND kod <> 47;
INSERT INTO tetel_raktar (tetel_kod, raktar_kod) VALUES
    (59, 1),  -- a second row for the same item and warehouse
    (47, 2);

INSERT INTO raktar_mozgas_fej (kod, kelte, datum, bizonylatszam, bizonylat_fajta, partner_kod, sztornozott_bizonylat_kod) VALUES
    (301, '2025-03-10', '2025-03-10', 'BE-0301', 1, 1, 0),
    (302, '2025-03-10', '2025-03-10', 'BE-0302', 1, 1, 301),  -- reverses 301
    (304, '2025-03-31', '2025-03-31', 'BE-0304', 1, 1, 0),
    (305, '2025-03-31', '2025-04-01', 'BE-0305', 1, 1, 0),  -- document date after the month
    (306, '2023-02-28', '2023-02-28', 'BE-0306', 1, 1, 0),
    (307, '2023-03-01', '2023-03-01', 'BE-0307', 1, 1, 0),
    (308, '2024-02-29', '2024-02-29', 'BE-0308', 1, 1, 0),
    (309, '2024-03-01', '2024-03-01', 'BE-0309', 1, 1, 0);

-- Movement lines; tetel_kod 60 - n is item Sn.
INSERT INTO raktar_mozgas (fej_kod, tetel_kod, mennyiseg, cel_raktar_kod, forras_raktar_kod, netto_osszeg_huf, csak_fobizonylat_tetel) VALUES
    (301, 59, 10, 1, 0, 1000, 0),
    (301, 58, 4, 1, 0, -50, 0),
    (301, 58, 4, 1, 0, -50, 0),     -- same values, a different line
    (301, 57, 6, 1, 0, 600, 0),
    (302, 57, -2, 1, 0, -200, 0),
    (301, 56, 7, 1, 0, NULL, 0),    -- counted nowhere
    (301, 56, 1, 1, 0, 10, 0),
    (302, 55, 3, 1, 0, NULL, 0),
    (301, 54, 6, 1, 2, NULL, 0),
    (301, 53, 10, 1, 0, 100, 0),
    (301, 53, 4, 2, 1, 40, 0),
    (301, 53, 1, 0, 1, 10, 0),
    (301, 52, 8, 1, 0, 80, 0),
    (301, 52, 5, 1, 1, 50, 0),
    (301, 51, 9, 1, 0, 90, 0),
    (301, 51, 100, 1, 0, 100, 1),
    (301, 51, 20, 1, 2, 0, 1),
    (301, 51, 50, 2, 1, 0, 5),
    (306, 50, 1, 1, 0, 0, 0),
    (307, 50, 10, 1, 0, 0, 0),
    (308, 50, 100, 1, 0, 0, 0),
    (309, 50, 1000, 1, 0, 0, 0),
    (304, 50, 10000, 1, 0, 0, 0),
    (305, 50, 100000, 1, 0, 0, 0),
    (301, 49, 4, 1, 0, 40, 0),
    (301, 49, 4, 0, 1, 0, 0),
    (301, 48, 4, 1, 0, 40, 0),
    (301, 48, 4, 0, 1, 0, 0),
    (301, 47, 5, 1, 0, 50, 0),
    (301, 46, 5, 1, 0, 50, 0),
    (301, 45, 5, 2, 0, 50, 0),
    (301, 44, 5, 1, 0, 50, 0),
    (301, 43, 5, 1, 0, 50, 0),
    (301, 42, 5, 1, 0, 50, 0),
    (301, 41, 5, 1, 0, 50, 0);
