-- Quelmar2023: optional indexes for the Tavolix ERP database. OPTIONAL.
--
-- The program runs without them and never creates an index itself; whether to
-- add these is the ERP database administrator's choice. Run by the
-- administrator on the ERP database:
--     psql -v ON_ERROR_STOP=1 -h HOST -p PORT -U USER -d DATABASE -f quelmar_optional_indexes.sql
-- Safe to run again: an index that exists under its name is left as it is.
--
-- What they speed up: the sell-out and indirect statements of a collection
-- run ("Eladás" and "Indirekt eladás"), which without them read the whole
-- history of movement lines, document headers and printed text headers to
-- find one month. With them the server finds the month's documents by their
-- issue date (kelte), then their lines and text headers by the document key
-- (fej_kod). Measured on a database of 2,000,000 movement lines, 225,000
-- documents and 60 months: the sell-out statement about 2.5 times faster
-- (0.31-0.43 s -> 0.12-0.17 s), the indirect one about 20 times (0.23-0.39 s
-- -> 0.01-0.02 s); in a whole collection run the two together went from about
-- 1 s to 0.2 s. The stock statement and the rest of a run do not change.
--
-- What they cost, measured on the same database:
--   * disk: about 25 MB (raktar_mozgas (fej_kod) 18 MB, bizonylatszoveg_fej
--     (fej_kod) 4.7 MB, raktar_mozgas_fej (kelte) 1.5 MB), growing with the
--     tables (raktar_mozgas itself takes 193 MB);
--   * writes: every new movement line, document header and printed text
--     header also adds an index entry, about 1 microsecond each; inserting
--     200,000 movement lines at once took 25 % longer (0.91 s -> 1.14 s),
--     50,000 document headers 50 % longer (0.10 s -> 0.15 s), 50,000 text
--     headers 70 % longer (0.09 s -> 0.15 s);
--   * while an index is built its table takes no writes: about 1 s for
--     2,000,000 movement lines, well under 1 s for the other two. To let the
--     ERP write meanwhile, run each statement alone as
--     CREATE INDEX CONCURRENTLY IF NOT EXISTS ... instead.
--
-- Before adding one, check that the ERP has no index leading with the same
-- column under another name (a second one costs without speeding anything up):
--     SELECT tablename, indexname, indexdef FROM pg_indexes
--      WHERE tablename IN ('raktar_mozgas', 'raktar_mozgas_fej', 'bizonylatszoveg_fej');
-- To take them away again:
--     DROP INDEX IF EXISTS quelmar_raktar_mozgas_fej_kod_idx, quelmar_raktar_mozgas_fej_kelte_idx,
--                          quelmar_bizonylatszoveg_fej_fej_kod_idx;

SET client_min_messages = warning;

-- Movement lines by document: the lines of the month's documents.
CREATE INDEX IF NOT EXISTS quelmar_raktar_mozgas_fej_kod_idx ON raktar_mozgas (fej_kod);

-- Documents by issue date: the month's documents.
CREATE INDEX IF NOT EXISTS quelmar_raktar_mozgas_fej_kelte_idx ON raktar_mozgas_fej (kelte);

-- Printed text headers by document.
CREATE INDEX IF NOT EXISTS quelmar_bizonylatszoveg_fej_fej_kod_idx ON bizonylatszoveg_fej (fej_kod);
