-- Demo data for Quelmar2023: a believable Tavolix ERP data set relative to
-- today (current_date), for trying the program and for timing it.
--
-- Needs a database that already holds the ERP tables (tests/sql/erp_schema.sql)
-- and the program's tables (sql/quelmar_extension_tables.sql). Replaces the
-- data of a database it filled before; refuses to touch any other database
-- that already holds items or documents.
--
--   psql -v ON_ERROR_STOP=1 -d DB -f scripts/demo-data.sql
--   psql -v ON_ERROR_STOP=1 -v items=20000 -v months=24 -v lines_per_month=40000 -d DB -f scripts/demo-data.sql
--   psql -v ON_ERROR_STOP=1 -v number_type='double precision' -d DB -f scripts/demo-data.sql
--
-- Size parameters (psql variables):
--   items            items of the reported kind (fajta1 = 18)       default 400
--   other_items      items of other kinds beside them               default items / 5, at least 20
--   months           months of history, the current one included    default 24
--   lines_per_month  sales invoice lines in a full month            default 600
--
-- Column types (psql variable):
--   number_type      the type of the movement lines' quantity and net amount
--                    (raktar_mozgas.mennyiseg, .netto_osszeg_huf): numeric or
--                    double precision, as an ERP may store either; default
--                    numeric. The generator sets both columns to it, whatever
--                    the schema file gave them; the data is the same either
--                    way (every quantity is a multiple of 0.5, every amount
--                    whole).
--
-- Shape of the data:
--   * units db/pcs, karton/box, kg/kg, l/l; item kinds 0..30; VAT keys
--   * reported items "QM-1xxxx" with Hungarian names, EAN-like sor2 codes and,
--     for about half of them, a minimum stock in szoveges_kod ("12,5", "5");
--     about 2 % are passive (tetel_tipus 0), about 2 % were never stocked;
--     items of other kinds beside them, and a few service items
--   * customers with customer types, tax numbers "12345678-2-42" and postal
--     codes; four suppliers
--   * sales invoices (kind 5, "SZ-YYYY-NNNNNN", from warehouse 1) in every
--     month up to today; a few service invoices without a source warehouse;
--     the printed tax number occasionally differs from the partner record
--   * receipts into warehouse 1 from outside (kind 1, "BE-..."), some
--     reversed (sztornozott_bizonylat_kod) and re-issued, some supplier
--     returns with negative amounts, opening stock ("NY-..."), transfers
--     between warehouses 1 and 2 both ways (kind 7, "AT-..."), other issues
--     (kind 9, "KI-..."); some duplicate lines flagged csak_fobizonylat_tetel
--   * stock in warehouse 1 at the end: mostly positive, about 12 % below the
--     minimum stock, about 3 % exactly 0, a few negative
--   * a few indirect customers matching partner tax numbers, and one that
--     matches no partner
-- All random choices come from a fixed seed, so the same sizes on the same
-- day give the same data.

\set ON_ERROR_STOP on
\set QUIET on
\encoding UTF8

\if :{?items}
\else
\set items 400
\endif
\if :{?months}
\else
\set months 24
\endif
\if :{?lines_per_month}
\else
\set lines_per_month 600
\endif
\if :{?number_type}
\else
\set number_type numeric
\endif

SET client_min_messages = warning;
SET temp_buffers = '512MB';
SET work_mem = '128MB';
SET maintenance_work_mem = '256MB';
SET synchronous_commit = off;

SELECT (:items)::int AS items, (:months)::int AS months, (:lines_per_month)::int AS lines_per_month \gset
\if :{?other_items}
\else
SELECT greatest(20, :items / 5) AS other_items \gset
\endif
SELECT (:other_items)::int AS other_items \gset
SELECT :items < 1 OR :months < 1 OR :lines_per_month < 0 OR :other_items < 0 AS bad_size \gset
\if :bad_size
DO $$ BEGIN RAISE EXCEPTION 'demo-data: items and months must be at least 1, lines_per_month and other_items at least 0'; END $$;
\endif
-- The type goes into the statements as written, so only the two known ones pass.
SELECT :'number_type' NOT IN ('numeric', 'double precision') AS bad_type \gset
\if :bad_type
\echo demo-data: number_type must be numeric or double precision, not :'number_type'
DO $$ BEGIN RAISE EXCEPTION 'demo-data: unknown number_type'; END $$;
\endif

\echo demo-data: generating items=:items other_items=:other_items months=:months lines_per_month=:lines_per_month number_type=:number_type

BEGIN;

-- Never overwrite a database that holds data this generator did not make.
DO $$
BEGIN
    IF (EXISTS (SELECT 1 FROM tetel) OR EXISTS (SELECT 1 FROM raktar_mozgas_fej))
       AND coalesce(shobj_description((SELECT oid FROM pg_database WHERE datname = current_database()),
                                      'pg_database'), '') NOT LIKE 'Quelmar2023 demo data%' THEN
        RAISE EXCEPTION 'database % already holds items or documents that are not demo data; not touching it',
            current_database();
    END IF;
END $$;

TRUNCATE raktar_mozgas, raktar_mozgas_fej, bizonylatszoveg_fej, tetel_raktar, tetel, partner,
         mennyisegi_egyseg, tetel_fajtak, afa_kulcs,
         _quelmar_inventory, _quelmar_customer_indirekt RESTART IDENTITY;

-- Quantities and amounts in the asked type (the table is empty: nothing to convert).
ALTER TABLE raktar_mozgas ALTER COLUMN mennyiseg TYPE :number_type,
                          ALTER COLUMN netto_osszeg_huf TYPE :number_type;

SELECT setseed(0.2023) AS seeded \gset

-- Round x to a multiple of step (quantities are multiples of 1 or 0.5, so
-- sums stay exact in double precision).
CREATE FUNCTION pg_temp.rstep(x double precision, step double precision) RETURNS double precision
    LANGUAGE sql IMMUTABLE AS $$ SELECT round(x / step) * step $$;

-- EAN-13 from 12 digits (adds the check digit).
CREATE FUNCTION pg_temp.ean13(d text) RETURNS text
    LANGUAGE sql IMMUTABLE AS $$
    SELECT d || ((10 - (SELECT sum(substr(d, k, 1)::int * CASE WHEN k % 2 = 0 THEN 3 ELSE 1 END)
                        FROM generate_series(1, 12) k) % 10) % 10)::text $$;

------------------------------------------------------------------------------
-- Reference tables
------------------------------------------------------------------------------
INSERT INTO mennyisegi_egyseg (kod, megnevezes, lang_00000409) VALUES
    (1, 'db', 'pcs'), (2, 'karton', 'box'), (3, 'kg', 'kg'), (4, 'l', 'l');

INSERT INTO tetel_fajtak (kod, megnevezes)
SELECT k, n FROM unnest(
    ARRAY[0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
          21, 22, 23, 24, 25, 26, 27, 28, 29, 30],
    ARRAY['Nincs besorolva', 'Élelmiszer', 'Ital', 'Édesség', 'Tejtermék', 'Húsáru', 'Pékáru',
          'Zöldség-gyümölcs', 'Háztartási vegyi áru', 'Kozmetikum', 'Papíráru', 'Háztartási gép',
          'Konyhafelszerelés', 'Kerti termék', 'Állateledel', 'Dohányáru', 'Göngyöleg', 'Egyéb áru',
          'Quelmar termékek', 'Quelmar – háztartási gép', 'Quelmar – fűszer', 'Quelmar – ital',
          'Quelmar – édesség', 'Quelmar – tejtermék', 'Quelmar – vegyi áru', 'Quelmar – húsáru',
          'Quelmar – pékáru', 'Quelmar – alapélelmiszer', 'Akciós termék', 'Kifutó termék',
          'Szolgáltatás']) AS f(k, n);

INSERT INTO afa_kulcs (kod, megnevezes, szazalek) VALUES
    (1, '27%', 27), (2, '18%', 18), (3, '5%', 5), (4, 'AAM (0%)', 0);

------------------------------------------------------------------------------
-- Items
------------------------------------------------------------------------------
CREATE TEMP TABLE base (b int, name text, variants text[], sizes text[], unit int, vat int,
                        fajta2 int, pmin int, pmax int);
INSERT INTO base VALUES
 ( 1, 'Kávéfőző gép', ARRAY['eszpresszó','kotyogós','filteres','kapszulás'], ARRAY['1,5 l','1 l','0,6 l','1,2 l'], 1, 1, 19, 9990, 59990),
 ( 2, 'Vízforraló', ARRAY['inox','üveg','retro','digitális'], ARRAY['1,7 l','1 l','1,5 l'], 1, 1, 19, 5990, 24990),
 ( 3, 'Kenyérpirító', ARRAY['kétszeletes','négyszeletes','fém házas'], ARRAY[''], 1, 1, 19, 6990, 19990),
 ( 4, 'Őrölt paprika', ARRAY['édes','csípős','füstölt','csemege','rózsa'], ARRAY['50 g','100 g','250 g','500 g'], 1, 1, 20, 290, 2490),
 ( 5, 'Fűszerkeverék', ARRAY['gulyás','pörkölt','grill','halászlé','csirke'], ARRAY['20 g','40 g','100 g'], 1, 1, 20, 190, 890),
 ( 6, 'Fekete bors', ARRAY['őrölt','egész','durvára tört'], ARRAY['20 g','50 g','100 g'], 1, 1, 20, 250, 1490),
 ( 7, 'Gyümölcslé', ARRAY['alma','narancs','őszibarack','meggy','szőlő','multivitamin','ananász'], ARRAY['0,2 l','1 l','2 l'], 1, 1, 21, 199, 1290),
 ( 8, 'Ásványvíz', ARRAY['szénsavas','szénsavmentes','enyhén szénsavas'], ARRAY['6 x 1,5 l','12 x 0,5 l'], 2, 1, 21, 990, 2990),
 ( 9, 'Szörp', ARRAY['málna','bodza','citrom','eper','feketeribizli'], ARRAY['0,5 l','0,7 l','1 l'], 1, 1, 21, 590, 1890),
 (10, 'Üdítőital', ARRAY['cola','narancs','citrom-lime','gyömbér'], ARRAY['0,33 l','0,5 l','1,5 l'], 1, 1, 21, 199, 799),
 (11, 'Tejcsokoládé', ARRAY['mogyorós','mazsolás','epres','kekszes','extra'], ARRAY['100 g','250 g'], 1, 1, 22, 290, 1490),
 (12, 'Túrós szelet', ARRAY['natúr','pöttyös','kakaós','meggyes'], ARRAY['30 g','10 x 30 g'], 1, 1, 22, 129, 1990),
 (13, 'Mézeskalács', ARRAY['szív alakú','csillag','töltött'], ARRAY['150 g','300 g'], 1, 1, 22, 490, 1690),
 (14, 'Pogácsa', ARRAY['túrós','tepertős','sajtos','burgonyás'], ARRAY[''], 3, 2, 26, 2490, 5990),
 (15, 'Kifli', ARRAY['vajas','sós','kakaós'], ARRAY['60 g','6 db-os'], 1, 2, 26, 39, 490),
 (16, 'Trappista sajt', ARRAY['tömbös','szeletelt','füstölt'], ARRAY[''], 3, 1, 23, 2990, 5490),
 (17, 'Tejföl', ARRAY['12%','20%','light'], ARRAY['175 g','330 g','800 g'], 1, 3, 23, 199, 990),
 (18, 'Tej', ARRAY['UHT 1,5%','friss 2,8%','laktózmentes'], ARRAY['1 l'], 1, 3, 23, 249, 499),
 (19, 'Étolaj', ARRAY['napraforgó','repce','hidegen sajtolt'], ARRAY[''], 4, 1, 27, 549, 1490),
 (20, 'Ecet', ARRAY['10%','20%','alma','bor'], ARRAY[''], 4, 1, 27, 199, 990),
 (21, 'Téliszalámi', ARRAY['klasszikus','csemege','paprikás'], ARRAY[''], 3, 1, 25, 5990, 11990),
 (22, 'Kolbász', ARRAY['gyulai','csabai','házi füstölt','csípős'], ARRAY[''], 3, 1, 25, 3990, 8990),
 (23, 'Sertéskaraj', ARRAY['csontos','csont nélküli','szeletelt'], ARRAY[''], 3, 3, 25, 2490, 3990),
 (24, 'Lecsó konzerv', ARRAY['hagyományos','csípős','kolbászos'], ARRAY['340 g','680 g'], 1, 1, 27, 390, 1190),
 (25, 'Töltött paprika konzerv', ARRAY['paradicsomos','házias'], ARRAY['400 g','800 g'], 1, 1, 27, 890, 1990),
 (26, 'Mosópor', ARRAY['color','fehér','sensitive','gél'], ARRAY['1,5 kg','3 kg','6 kg'], 1, 1, 24, 1490, 6990),
 (27, 'Öblítő', ARRAY['levendula','tavaszi','kókusz','sensitive'], ARRAY['1 l','2 l','4 l'], 1, 1, 24, 790, 2990),
 (28, 'Mosogatószer', ARRAY['citrom','balzsam','ecetes','zöld tea'], ARRAY['0,5 l','1 l','5 l'], 1, 1, 24, 290, 2490),
 (29, 'Sütőpapír', ARRAY['tekercses','íves'], ARRAY['8 m','25 m','20 db'], 1, 1, 24, 390, 1290),
 (30, 'Alufólia', ARRAY['háztartási','erős'], ARRAY['10 m','20 m','30 m'], 1, 1, 24, 490, 1590),
 (31, 'Kristálycukor', ARRAY['finomított','barna','porcukor'], ARRAY['1 kg','5 kg'], 1, 1, 27, 399, 2490),
 (32, 'Búzaliszt', ARRAY['BL 55','BL 80','rétesliszt','teljes kiőrlésű'], ARRAY['1 kg','2 kg'], 1, 1, 27, 249, 899),
 (33, 'Tojás', ARRAY['M','L','szabadtartású'], ARRAY['30 db','180 db'], 2, 3, 27, 1990, 12990),
 (34, 'Burgonya', ARRAY['sárga húsú','fehér húsú','újburgonya'], ARRAY[''], 3, 1, 27, 199, 499),
 (35, 'Vöröshagyma', ARRAY['hazai','lila','gyöngyhagyma'], ARRAY[''], 3, 1, 27, 249, 799);

CREATE TEMP TABLE combo AS
SELECT row_number() OVER (ORDER BY md5(b.name || '|' || v || '|' || s))::int AS c,
       b.b, concat_ws(' ', b.name, nullif(v, ''), nullif(s, '')) AS name
FROM base b CROSS JOIN LATERAL unnest(b.variants) v CROSS JOIN LATERAL unnest(b.sizes) s;
SELECT count(*) AS ncombo FROM combo \gset

-- Item n (1-based) gets combination (n-1) % ncombo; later rounds get a brand
-- prefix, later still a packaging suffix, so names repeat only beyond
-- about 36,000 items.
CREATE TEMP TABLE it0 AS
SELECT i, i <= :items AS reported,
       random() AS r_price, random() AS r_min, random() AS r_minv, random() AS r_kind,
       random() AS r_tipus, random() AS r_never, random() AS r_w2, random() AS r_cls,
       random() AS r_tgt, random() AS r_f3, random() AS r_sor2
FROM generate_series(1, :items + :other_items) i;

CREATE TEMP TABLE it AS
SELECT x.i, 1000 + x.i AS kod, x.reported, ba.unit,
       CASE WHEN ba.unit IN (3, 4) THEN 0.5 ELSE 1 END::double precision AS step,
       round((ba.pmin + (ba.pmax - ba.pmin) * x.r_price)::numeric, -1) AS price,
       CASE WHEN x.r_min >= 0.55 THEN ''
            WHEN ba.unit IN (3, 4) THEN (ARRAY['2,5','5','7,5','10','12,5','20','25'])[1 + floor(x.r_minv * 7)::int]
            ELSE (ARRAY['5','6','10','12','20','24','36','50'])[1 + floor(x.r_minv * 8)::int]
       END AS min_txt,
       CASE WHEN x.reported THEN 18
            ELSE (ARRAY[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17])[1 + floor(x.r_kind * 17)::int]
       END AS fajta1,
       CASE WHEN x.reported THEN ba.fajta2 ELSE 0 END AS fajta2,
       CASE WHEN x.r_f3 < 0.08 THEN 28 WHEN x.r_f3 < 0.12 THEN 29 ELSE 0 END AS fajta3,
       ba.vat,
       CASE WHEN x.reported AND x.r_tipus < 0.02 THEN 0 ELSE 1 END AS tipus,
       x.r_never < 0.02 AS never,
       x.r_w2 < 0.4 AS in_w2,
       x.r_cls, x.r_tgt,
       CASE WHEN x.reported THEN 'QM-' || (10000 + x.i)
            ELSE (ARRAY['AR','BK','CS','DL','EF','GH'])[1 + x.i % 6] || '-' || (20000 + x.i)
       END AS sor3,
       CASE WHEN x.r_sor2 < 0.04 THEN ''
            ELSE pg_temp.ean13('599' || lpad(((x.i::bigint * 7919 + 104729) % 1000000000)::text, 9, '0'))
       END AS sor2,
       concat_ws(' ',
           CASE WHEN (x.i - 1) / :ncombo > 0 THEN
               (ARRAY['Pannon','Tisza','Mátra','Balaton','Hortobágy','Zemplén','Őrség','Bükk','Duna','Kőrös',
                      'Tokaj','Hegyhát','Somló','Bakony','Alföld','Jászság','Kiskun','Nyírség','Vértes','Pilis'])
                   [1 + ((x.i - 1) / :ncombo - 1) % 20]
           END,
           cb.name,
           CASE WHEN (x.i - 1) / :ncombo > 20 THEN
               (ARRAY['– gyűjtőcsomag','– akciós','– új recept','– családi kiszerelés','– export',
                      '– ünnepi','– prémium'])[1 + (((x.i - 1) / :ncombo - 1) / 20 - 1) % 7]
           END) AS name
FROM it0 x
JOIN combo cb ON cb.c = 1 + (x.i - 1) % :ncombo
JOIN base ba ON ba.b = cb.b;

ALTER TABLE it ADD COLUMN min_num double precision, ADD COLUMN cls text, ADD COLUMN target double precision;
UPDATE it SET min_num = coalesce(nullif(replace(min_txt, ',', '.'), '')::double precision, 0);
-- End-of-history stock class: a few negative, about 3 % zero, about 12 %
-- below the minimum stock (only where one is set), the rest comfortable.
UPDATE it SET cls = CASE WHEN r_cls < 0.03 THEN 'zero'
                         WHEN r_cls < 0.15 AND min_num > 0 THEN 'below'
                         ELSE 'ok' END
WHERE NOT never;
UPDATE it SET cls = 'negative'
WHERE kod IN (SELECT kod FROM it WHERE NOT never AND tipus <> 0 AND reported
              ORDER BY random() LIMIT least(greatest(2, round(:items * 0.004)::int), greatest(1, :items / 10)));
UPDATE it SET target = CASE cls
    WHEN 'zero' THEN 0
    WHEN 'negative' THEN -step * (1 + floor(r_tgt * 5))
    WHEN 'below' THEN greatest(step, least(min_num - step, pg_temp.rstep(min_num * (0.15 + 0.7 * r_tgt), step)))
    ELSE CASE WHEN min_num > 0 THEN pg_temp.rstep(min_num * (1.3 + 2.5 * r_tgt), step)
              WHEN unit = 2 THEN pg_temp.rstep(1 + 29 * r_tgt, step)
              WHEN unit IN (3, 4) THEN pg_temp.rstep(2 + 60 * r_tgt, step)
              ELSE pg_temp.rstep(3 + 117 * r_tgt, step) END
    END
WHERE NOT never;

INSERT INTO tetel (kod, sor2, sor3, szoveges_kod, lang_0000040e, mennyisegi_egyseg,
                   fajta1, fajta2, fajta3, fajta4, fajta5, fajta6, afa_kulcs, tetel_tipus)
SELECT kod, sor2, sor3, min_txt, name, unit, fajta1, fajta2, fajta3, 0, 0, 0, vat, tipus
FROM it ORDER BY kod;

-- Service items: billed, never stocked.
CREATE TEMP TABLE svc (rank int, kod int, price numeric);
INSERT INTO svc VALUES (1, 901, 4990), (2, 902, 2490), (3, 903, 3500), (4, 904, 1200);
INSERT INTO tetel (kod, sor2, sor3, szoveges_kod, lang_0000040e, mennyisegi_egyseg,
                   fajta1, fajta2, fajta3, fajta4, fajta5, fajta6, afa_kulcs, tetel_tipus) VALUES
    (901, '', 'SZOLG-01', '', 'Szállítási díj', 1, 30, 0, 0, 0, 0, 0, 1, 0),
    (902, '', 'SZOLG-02', '', 'Kiszállítási díj Budapesten belül', 1, 30, 0, 0, 0, 0, 0, 1, 0),
    (903, '', 'SZOLG-03', '', 'Raklap betétdíj', 1, 30, 0, 0, 0, 0, 0, 4, 0),
    (904, '', 'SZOLG-04', '', 'Göngyöleg kezelési díj', 1, 30, 0, 0, 0, 0, 0, 1, 0);

-- Warehouse 1 for every stocked item and half of the never stocked ones,
-- warehouse 2 for about 40 %.
INSERT INTO tetel_raktar (tetel_kod, raktar_kod)
SELECT kod, 1 FROM it WHERE NOT never OR i % 2 = 0
UNION ALL
SELECT kod, 2 FROM it WHERE in_w2 AND NOT never
ORDER BY 1, 2;

------------------------------------------------------------------------------
-- Partners
------------------------------------------------------------------------------
INSERT INTO partner (kod, nev, adoszam, quelmar_customer_type, partner_iszam) VALUES
    (1, 'Quelmar Hungária Kft.', '23456781-2-13', NULL, '2040'),
    (2, 'Dunamenti Nagykereskedés Zrt.', '11223344-2-41', NULL, '1097'),
    (3, 'Alföldi Logisztika Kft.', '14725836-2-03', NULL, '6000'),
    (4, 'Pannon Import-Export Kft.', '19283746-2-08', NULL, '9027');

SELECT greatest(40, :lines_per_month / 8) AS ncust \gset

INSERT INTO partner (kod, nev, adoszam, quelmar_customer_type, partner_iszam)
SELECT k,
       CASE k % 3
         WHEN 0 THEN concat_ws(' ', t[1 + floor(r1 * 30)::int], tr[1 + floor(r2 * 15)::int], fo[1 + floor(r3 * 5)::int])
         WHEN 1 THEN concat_ws(' ', fa[1 + floor(r1 * 20)::int], 'és Társa', tr[1 + floor(r2 * 15)::int], fo[1 + floor(r3 * 5)::int])
         ELSE concat_ws(' ', fa[1 + floor(r1 * 20)::int], tr[1 + floor(r2 * 15)::int], fo[1 + floor(r3 * 5)::int])
       END,
       (10000000 + (k::bigint * 7368787) % 90000000)::text || '-'
           || CASE WHEN r4 < 0.85 THEN '2' WHEN r4 < 0.95 THEN '3' ELSE '1' END || '-'
           || (ARRAY['01','02','03','04','05','06','07','08','09','10','11','12','13','14','15','16',
                     '17','18','19','20','22','41','42','43','44','51'])[1 + floor(r5 * 26)::int],
       CASE WHEN r6 < 0.02 THEN NULL
            ELSE (ARRAY['A1','A1','A2','B1','B1','B2','B2','B2','C1','C2','C3','C3'])[1 + floor(r6 * 12)::int] END,
       CASE WHEN r7 < 0.01 THEN ''
            WHEN r7 < 0.31 THEN '1' || lpad((1 + floor(r8 * 23))::int::text, 2, '0') || floor(r9 * 10)::int::text
            ELSE (2 + floor(r8 * 8))::int::text || lpad(floor(r9 * 1000)::int::text, 3, '0') END
FROM (SELECT k, random() r1, random() r2, random() r3, random() r4, random() r5, random() r6,
             random() r7, random() r8, random() r9
      FROM generate_series(5, 4 + :ncust) k) x,
     (SELECT ARRAY['Szegedi','Debreceni','Győri','Pécsi','Miskolci','Kecskeméti','Székesfehérvári',
                   'Nyíregyházi','Egri','Soproni','Veszprémi','Zalaegerszegi','Békéscsabai','Szolnoki',
                   'Tatabányai','Kaposvári','Budai','Pesti','Óbudai','Újpesti','Érdi','Gödöllői','Váci',
                   'Esztergomi','Tokaji','Hévízi','Siófoki','Ózdi','Bajai','Hódmezővásárhelyi'] AS t,
             ARRAY['Élelmiszer','Vegyesbolt','ABC','Csemege','Kisáruház','Delikát','Háztartási Bolt',
                   'Diszkont','Pékség és Kávézó','Étterem','Büfé','Vendéglő','Borház','Gazdabolt',
                   'Drogéria'] AS tr,
             ARRAY['Kft.','Bt.','Zrt.','Kkt.','e.v.'] AS fo,
             ARRAY['Kovács','Szabó','Tóth','Nagy','Horváth','Varga','Kiss','Molnár','Németh','Farkas',
                   'Balogh','Papp','Takács','Juhász','Lakatos','Mészáros','Oláh','Simon','Rácz','Fekete'] AS fa) w
ORDER BY k;

-- Customers ranked at random: low ranks buy most.
CREATE TEMP TABLE cust AS
SELECT row_number() OVER (ORDER BY random())::int AS rank, kod FROM partner WHERE kod > 4;
CREATE UNIQUE INDEX ON cust (rank);

------------------------------------------------------------------------------
-- Months and documents
------------------------------------------------------------------------------
CREATE TEMP TABLE mon AS
SELECT m, first_day,
       least(current_date, month_end) AS last_day,
       least(current_date, month_end) - first_day + 1 AS ndays,
       CASE WHEN m = 0
            THEN round(:lines_per_month * (least(current_date, month_end) - first_day + 1)::numeric
                       / (month_end - first_day + 1))::int
            ELSE :lines_per_month END AS nlines
FROM (SELECT m, first_day, (first_day + interval '1 month' - interval '1 day')::date AS month_end
      FROM (SELECT m, (date_trunc('month', current_date) - make_interval(months => m))::date AS first_day
            FROM generate_series(0, :months - 1) m) a) b;
SELECT min(first_day) AS history_start FROM mon \gset

-- Every document header, numbered per series and year at the end.
CREATE TEMP SEQUENCE hdr_seq;
CREATE TEMP TABLE doc (kod int, prefix text, kind int, kelte date, forras int, partner int,
                       storno int DEFAULT 0);

-- Sales invoices: 1..11 lines each (6 on average), cut so that each month
-- gets exactly its number of lines.
CREATE TEMP TABLE sdoc0 AS
SELECT mo.m, g, 1 + floor(random() * 11)::int AS n, random() AS r_day, random() AS r_part,
       random() AS r_svc, random() AS r_print
FROM mon mo CROSS JOIN LATERAL generate_series(1, ceil(mo.nlines / 6.0 * 1.5)::int + 5) g
WHERE mo.nlines > 0;

CREATE TEMP TABLE sdoc AS
SELECT nextval('hdr_seq')::int AS kod, x.m, least(x.n, x.nlines - x.start) AS n,
       x.first_day + floor(x.r_day * x.ndays)::int AS kelte,
       x.r_svc < 0.02 AS svc, c.kod AS partner_kod, x.r_print
FROM (SELECT s.m, s.g, s.n, s.r_day, s.r_part, s.r_svc, s.r_print, mo.nlines, mo.first_day, mo.ndays,
             sum(s.n) OVER (PARTITION BY s.m ORDER BY s.g) - s.n AS start,
             1 + floor(:ncust * s.r_part ^ 1.6)::int AS prank
      FROM sdoc0 s JOIN mon mo USING (m)) x
JOIN cust c ON c.rank = x.prank
WHERE x.start < x.nlines
ORDER BY x.m DESC, x.g;

INSERT INTO doc (kod, prefix, kind, kelte, forras, partner)
SELECT kod, 'SZ', 5, kelte, CASE WHEN svc THEN 0 ELSE 1 END, partner_kod FROM sdoc;

-- Items sold: popular items (low rank) sell most.
CREATE TEMP TABLE pick AS
SELECT row_number() OVER (ORDER BY random())::int AS rank, kod FROM it WHERE NOT never;
CREATE UNIQUE INDEX ON pick (rank);
SELECT count(*) AS npick FROM pick \gset

CREATE TEMP TABLE sl0 AS
SELECT d.kod AS fej_kod, d.m, d.svc,
       CASE WHEN d.svc THEN 1 + floor(4 * random())::int ELSE 1 + floor(:npick * random() ^ 2)::int END AS prank,
       random() AS r_qty, random() AS r_disc
FROM sdoc d CROSS JOIN LATERAL generate_series(1, d.n) g;

CREATE TEMP TABLE sline AS
SELECT s.fej_kod, s.m, s.svc, it.kod AS tetel_kod,
       CASE it.unit WHEN 1 THEN 1 + floor(12 * s.r_qty ^ 3)
                    WHEN 2 THEN 1 + floor(4 * s.r_qty ^ 2)
                    ELSE greatest(0.5, round((0.5 + 19.5 * s.r_qty ^ 2) * 2) / 2) END AS qty,
       it.price, s.r_disc
FROM sl0 s JOIN pick p ON p.rank = s.prank AND NOT s.svc JOIN it ON it.kod = p.kod
UNION ALL
SELECT s.fej_kod, s.m, s.svc, v.kod, 1, v.price, 0
FROM sl0 s JOIN svc v ON v.rank = s.prank AND s.svc;

INSERT INTO raktar_mozgas (fej_kod, tetel_kod, mennyiseg, cel_raktar_kod, forras_raktar_kod,
                           netto_osszeg_huf, csak_fobizonylat_tetel)
SELECT fej_kod, tetel_kod, qty, 0, CASE WHEN svc THEN 0 ELSE 1 END,
       round(qty::numeric * price * (1 - 0.12 * r_disc)::numeric), 0
FROM sline ORDER BY fej_kod;

-- Quantity sold per item and month.
CREATE TEMP TABLE sim AS
SELECT s.tetel_kod, s.m, sum(s.qty) AS q, it.step, it.price, it.in_w2
FROM sline s JOIN it ON it.kod = s.tetel_kod
WHERE NOT s.svc
GROUP BY s.tetel_kod, s.m, it.step, it.price, it.in_w2;

-- Receipts from suppliers: early in each month, 80-95 % of what the month
-- sells (the opening stock covers the rest), 25 lines per document.
CREATE TEMP TABLE rc AS
SELECT tetel_kod, m, qty, price, step, r_dup, r_ret, r_retq,
       (row_number() OVER (PARTITION BY m ORDER BY r_order) - 1) / 25 AS docn
FROM (SELECT tetel_kod, m, pg_temp.rstep(q * (0.8 + 0.15 * random()), step) AS qty, price, step,
             random() AS r_order, random() AS r_dup, random() AS r_ret, random() AS r_retq
      FROM sim) a
WHERE qty > 0;

CREATE TEMP TABLE rdoc AS
SELECT nextval('hdr_seq')::int AS kod, a.m, a.docn,
       mo.first_day + floor(random() * least(10, mo.ndays))::int AS kelte,
       1 + floor(random() * 4)::int AS supplier
FROM (SELECT DISTINCT m, docn FROM rc) a JOIN mon mo USING (m)
ORDER BY a.m DESC, a.docn;

INSERT INTO doc (kod, prefix, kind, kelte, forras, partner)
SELECT kod, 'BE', 1, kelte, 0, supplier FROM rdoc;

INSERT INTO raktar_mozgas (fej_kod, tetel_kod, mennyiseg, cel_raktar_kod, forras_raktar_kod,
                           netto_osszeg_huf, csak_fobizonylat_tetel)
SELECT d.kod, rc.tetel_kod, rc.qty, 1, 0, round(rc.qty::numeric * rc.price * 0.72), 0
FROM rc JOIN rdoc d USING (m, docn)
UNION ALL
-- a few lines repeated for the main document only; they never count as stock
SELECT d.kod, rc.tetel_kod, rc.qty, 1, 0, round(rc.qty::numeric * rc.price * 0.72), 1
FROM rc JOIN rdoc d USING (m, docn)
WHERE rc.r_dup < 0.01;

-- About 3 % of the receipts are reversed a few days later (all lines
-- negated, the reversed document named in sztornozott_bizonylat_kod) and
-- re-issued at a slightly lower price on the same day.
CREATE TEMP TABLE rev AS
SELECT d.kod AS orig, d.m, d.docn, d.supplier,
       nextval('hdr_seq')::int AS rkod, nextval('hdr_seq')::int AS ckod,
       least(d.kelte + 1 + floor(random() * 3)::int, mo.last_day) AS kelte
FROM rdoc d JOIN mon mo USING (m)
WHERE random() < 0.03;

INSERT INTO doc (kod, prefix, kind, kelte, forras, partner, storno)
SELECT rkod, 'BE', 1, kelte, 0, supplier, orig FROM rev
UNION ALL
SELECT ckod, 'BE', 1, kelte, 0, supplier, 0 FROM rev;

INSERT INTO raktar_mozgas (fej_kod, tetel_kod, mennyiseg, cel_raktar_kod, forras_raktar_kod,
                           netto_osszeg_huf, csak_fobizonylat_tetel)
SELECT v.rkod, rc.tetel_kod, -rc.qty, 1, 0, -round(rc.qty::numeric * rc.price * 0.72), 0
FROM rc JOIN rev v USING (m, docn)
UNION ALL
SELECT v.ckod, rc.tetel_kod, rc.qty, 1, 0, round(rc.qty::numeric * rc.price * 0.72 * 0.97), 0
FROM rc JOIN rev v USING (m, docn);

-- Supplier returns booked as negative receipts (negative quantity and
-- amount, reversing nothing), later in the month, 10 lines per document.
CREATE TEMP TABLE ret AS
SELECT tetel_kod, m, price, rq,
       (row_number() OVER (PARTITION BY m ORDER BY r_ret) - 1) / 10 AS docn
FROM (SELECT tetel_kod, m, price, r_ret,
             least(qty, greatest(step, pg_temp.rstep(qty * 0.2 * (0.5 + r_retq), step))) AS rq
      FROM rc WHERE r_ret < 0.01) a;

CREATE TEMP TABLE retdoc AS
SELECT nextval('hdr_seq')::int AS kod, a.m, a.docn,
       least(mo.first_day + 10 + floor(random() * 18)::int, mo.last_day) AS kelte,
       1 + floor(random() * 4)::int AS supplier
FROM (SELECT DISTINCT m, docn FROM ret) a JOIN mon mo USING (m);

INSERT INTO doc (kod, prefix, kind, kelte, forras, partner)
SELECT kod, 'BE', 1, kelte, 0, supplier FROM retdoc;

INSERT INTO raktar_mozgas (fej_kod, tetel_kod, mennyiseg, cel_raktar_kod, forras_raktar_kod,
                           netto_osszeg_huf, csak_fobizonylat_tetel)
SELECT d.kod, r.tetel_kod, -r.rq, 1, 0, -round(r.rq::numeric * r.price * 0.72), 0
FROM ret r JOIN retdoc d USING (m, docn);

-- Transfers: items kept in warehouse 2 too get part of a month's sales
-- moved there in the first half of the month; some of it comes back in the
-- second half. 20 lines per document.
CREATE TEMP TABLE tr AS
SELECT tetel_kod, m, price, qout,
       CASE WHEN r_back < 0.3 THEN pg_temp.rstep(qout * 0.5, step) ELSE 0 END AS qback,
       r_o1, r_o2
FROM (SELECT tetel_kod, m, price, step, pg_temp.rstep(q * 0.3, step) AS qout,
             random() AS r_back, random() AS r_o1, random() AS r_o2, random() AS r_sel
      FROM sim WHERE in_w2) a
WHERE r_sel < 0.3 AND qout > 0;

CREATE TEMP TABLE tr_out AS
SELECT tetel_kod, m, price, qout AS q,
       (row_number() OVER (PARTITION BY m ORDER BY r_o1) - 1) / 20 AS docn FROM tr;
CREATE TEMP TABLE tr_back AS
SELECT tetel_kod, m, price, qback AS q,
       (row_number() OVER (PARTITION BY m ORDER BY r_o2) - 1) / 20 AS docn FROM tr WHERE qback > 0;

CREATE TEMP TABLE trdoc AS
SELECT nextval('hdr_seq')::int AS kod, 'out' AS dir, a.m, a.docn,
       mo.first_day + floor(random() * least(14, mo.ndays))::int AS kelte
FROM (SELECT DISTINCT m, docn FROM tr_out) a JOIN mon mo USING (m)
UNION ALL
SELECT nextval('hdr_seq')::int, 'back', a.m, a.docn,
       least(mo.first_day + 14 + floor(random() * 14)::int, mo.last_day)
FROM (SELECT DISTINCT m, docn FROM tr_back) a JOIN mon mo USING (m);

INSERT INTO doc (kod, prefix, kind, kelte, forras, partner)
SELECT kod, 'AT', 7, kelte, CASE dir WHEN 'out' THEN 1 ELSE 2 END, 0 FROM trdoc;

INSERT INTO raktar_mozgas (fej_kod, tetel_kod, mennyiseg, cel_raktar_kod, forras_raktar_kod,
                           netto_osszeg_huf, csak_fobizonylat_tetel)
SELECT d.kod, t.tetel_kod, t.q, 2, 1, round(t.q::numeric * t.price * 0.72), 0
FROM tr_out t JOIN trdoc d ON d.dir = 'out' AND d.m = t.m AND d.docn = t.docn
UNION ALL
SELECT d.kod, t.tetel_kod, t.q, 1, 2, round(t.q::numeric * t.price * 0.72), 0
FROM tr_back t JOIN trdoc d ON d.dir = 'back' AND d.m = t.m AND d.docn = t.docn;

-- Other issues from warehouse 1 (breakage, samples): kind 9, 15 lines per document.
CREATE TEMP TABLE iss AS
SELECT tetel_kod, m, price, q, (row_number() OVER (PARTITION BY m ORDER BY r_o) - 1) / 15 AS docn
FROM (SELECT tetel_kod, m, price, greatest(step, pg_temp.rstep(q * 0.05, step)) AS q,
             random() AS r_o, random() AS r_sel
      FROM sim) a
WHERE r_sel < 0.02;

CREATE TEMP TABLE issdoc AS
SELECT nextval('hdr_seq')::int AS kod, a.m, a.docn,
       mo.first_day + floor(random() * mo.ndays)::int AS kelte
FROM (SELECT DISTINCT m, docn FROM iss) a JOIN mon mo USING (m);

INSERT INTO doc (kod, prefix, kind, kelte, forras, partner)
SELECT kod, 'KI', 9, kelte, 1, 0 FROM issdoc;

INSERT INTO raktar_mozgas (fej_kod, tetel_kod, mennyiseg, cel_raktar_kod, forras_raktar_kod,
                           netto_osszeg_huf, csak_fobizonylat_tetel)
SELECT d.kod, i.tetel_kod, i.q, 0, 1, round(i.q::numeric * i.price * 0.72), 0
FROM iss i JOIN issdoc d USING (m, docn);

------------------------------------------------------------------------------
-- Opening stock and final corrections: bring every stocked item to its
-- planned end stock in warehouse 1.
------------------------------------------------------------------------------
CREATE TEMP TABLE s0 AS
SELECT tetel_kod,
       sum(CASE WHEN cel_raktar_kod = 1 THEN mennyiseg ELSE 0 END)
     - sum(CASE WHEN forras_raktar_kod = 1 THEN mennyiseg ELSE 0 END) AS s
FROM raktar_mozgas
WHERE csak_fobizonylat_tetel = 0 AND (cel_raktar_kod = 1 OR forras_raktar_kod = 1)
GROUP BY tetel_kod;

CREATE TEMP TABLE bal AS
SELECT it.kod AS tetel_kod, it.price, it.target - coalesce(s0.s, 0) AS q, random() AS r_o
FROM it LEFT JOIN s0 ON s0.tetel_kod = it.kod
WHERE NOT it.never AND it.target - coalesce(s0.s, 0) <> 0;

-- Positive: opening stock on the first day of the history, 200 lines per document.
CREATE TEMP TABLE opening AS
SELECT tetel_kod, price, q, (row_number() OVER (ORDER BY tetel_kod) - 1) / 200 AS docn
FROM bal WHERE q > 0;
CREATE TEMP TABLE opendoc AS
SELECT nextval('hdr_seq')::int AS kod, docn FROM (SELECT DISTINCT docn FROM opening) a ORDER BY docn;

INSERT INTO doc (kod, prefix, kind, kelte, forras, partner)
SELECT kod, 'NY', 1, :'history_start'::date, 0, 0 FROM opendoc;

INSERT INTO raktar_mozgas (fej_kod, tetel_kod, mennyiseg, cel_raktar_kod, forras_raktar_kod,
                           netto_osszeg_huf, csak_fobizonylat_tetel)
SELECT d.kod, o.tetel_kod, o.q, 1, 0, round(o.q::numeric * o.price * 0.72), 0
FROM opening o JOIN opendoc d USING (docn);

-- Negative: supplier returns in the current month, 20 lines per document.
CREATE TEMP TABLE closing AS
SELECT tetel_kod, price, q, (row_number() OVER (ORDER BY r_o) - 1) / 20 AS docn
FROM bal WHERE q < 0;
CREATE TEMP TABLE closedoc AS
SELECT nextval('hdr_seq')::int AS kod, a.docn,
       mo.first_day + floor(random() * mo.ndays)::int AS kelte,
       1 + floor(random() * 4)::int AS supplier
FROM (SELECT DISTINCT docn FROM closing) a CROSS JOIN (SELECT * FROM mon WHERE m = 0) mo;

INSERT INTO doc (kod, prefix, kind, kelte, forras, partner)
SELECT kod, 'BE', 1, kelte, 0, supplier FROM closedoc;

INSERT INTO raktar_mozgas (fej_kod, tetel_kod, mennyiseg, cel_raktar_kod, forras_raktar_kod,
                           netto_osszeg_huf, csak_fobizonylat_tetel)
SELECT d.kod, c.tetel_kod, c.q, 1, 0, round(c.q::numeric * c.price * 0.72), 0
FROM closing c JOIN closedoc d USING (docn);

------------------------------------------------------------------------------
-- Document headers and printed text headers
------------------------------------------------------------------------------
INSERT INTO raktar_mozgas_fej (kod, kelte, datum, bizonylatszam, bizonylat_fajta, forras_raktar_kod,
                               partner_kod, sztornozott_bizonylat_kod)
SELECT kod, kelte, kelte,
       prefix || '-' || extract(year FROM kelte)::int || '-'
           || lpad((row_number() OVER (PARTITION BY prefix, extract(year FROM kelte)
                                       ORDER BY kelte, kod))::text, 6, '0'),
       kind, forras, partner, storno
FROM doc ORDER BY kod;

-- Sales invoices print the partner's tax number; about 2 % still carry an
-- older one (another county code).
INSERT INTO bizonylatszoveg_fej (fej_kod, partner_adoszam)
SELECT d.kod,
       CASE WHEN d.r_print < 0.02
            THEN left(p.adoszam, 11) || CASE WHEN right(p.adoszam, 2) = '13' THEN '41' ELSE '13' END
            ELSE p.adoszam END
FROM sdoc d JOIN partner p ON p.kod = d.partner_kod
UNION ALL
SELECT d.kod, p.adoszam
FROM doc d JOIN partner p ON p.kod = d.partner
WHERE d.prefix = 'BE'
ORDER BY 1;

------------------------------------------------------------------------------
-- Indirect customers: some customers that bought something, and one tax
-- number that belongs to no partner.
------------------------------------------------------------------------------
INSERT INTO _quelmar_customer_indirekt (adoszam, nev)
SELECT adoszam, nev FROM (
    SELECT p.adoszam, p.nev, random() AS r
    FROM partner p
    WHERE p.kod IN (SELECT partner_kod FROM sdoc WHERE NOT svc)
    ORDER BY r
    LIMIT greatest(3, :ncust / 40)) a
ORDER BY nev;
INSERT INTO _quelmar_customer_indirekt (adoszam, nev)
SELECT '24681357-2-06', 'Tiszavirág Kereskedelmi Kft.'
WHERE NOT EXISTS (SELECT 1 FROM partner WHERE adoszam = '24681357-2-06');

------------------------------------------------------------------------------
-- Keys assigned by the database continue after the generated ones.
------------------------------------------------------------------------------
SELECT sum(setval(pg_get_serial_sequence(t, 'kod'), m)) AS keys_moved
FROM (VALUES ('tetel', (SELECT max(kod) FROM tetel)),
             ('partner', (SELECT max(kod) FROM partner)),
             ('raktar_mozgas_fej', (SELECT max(kod) FROM raktar_mozgas_fej))) v(t, m)
WHERE m IS NOT NULL \gset

DO $$
BEGIN
    EXECUTE format('COMMENT ON DATABASE %I IS %L', current_database(),
                   'Quelmar2023 demo data, generated ' || current_date);
END $$;

COMMIT;

ANALYZE;

\set QUIET off
\echo 'demo-data: done'
SELECT (SELECT count(*) FROM tetel WHERE fajta1 = 18) AS reported_items,
       (SELECT count(*) FROM tetel) AS items,
       (SELECT count(*) FROM partner) AS partners,
       (SELECT count(*) FROM raktar_mozgas_fej) AS documents,
       (SELECT count(*) FROM raktar_mozgas_fej WHERE bizonylat_fajta = 5) AS invoices,
       (SELECT count(*) FROM raktar_mozgas) AS movement_lines,
       (SELECT count(*) FROM _quelmar_customer_indirekt) AS indirect_customers;
