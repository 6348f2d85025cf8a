-- The stock statement as it was before its summary became a single pass: the
-- derived table raktar_mozgas is a UNION of four selections of movement lines
-- (receipts with a non-negative net amount or on a reversing document,
-- receipts with a negative net amount on a document that reverses nothing,
-- transfers in from another warehouse, moves out), each row keyed by the
-- line's own kod, joined to the headers and summed per item.
-- StockSummaryTest.cpp runs it beside reports::setUpStock as the reference;
-- the program does not use it. Parameters :raktar, :datum2, :raktar_angol.

SELECT
  '7300048126' AS do_id,
  '1' AS dopos_id,
  'Hungary' AS do_co,
  tetel.sor3 AS sku,
  '' AS ean,
  null_to_zero(raktar_mozgas.mennyiseg) AS qty,
  mennyisegi_egyseg.lang_00000409 AS uom,
  CAST(:raktar_angol AS character varying(255)) AS rep_date,
  tetel.szoveges_kod AS _min_keszlet,
  tetel.sor2 AS _sor2,
  tetel.lang_0000040e AS _nev
  FROM tetel
  INNER JOIN tetel_fajtak f1 ON tetel.fajta1 = f1.kod
  INNER JOIN tetel_fajtak f2 ON tetel.fajta2 = f2.kod
  INNER JOIN tetel_fajtak f3 ON tetel.fajta3 = f3.kod
  INNER JOIN tetel_fajtak f4 ON tetel.fajta4 = f4.kod
  INNER JOIN tetel_fajtak f5 ON tetel.fajta5 = f5.kod
  INNER JOIN tetel_fajtak f6 ON tetel.fajta6 = f6.kod
  INNER JOIN mennyisegi_egyseg ON tetel.mennyisegi_egyseg = mennyisegi_egyseg.kod
  INNER JOIN afa_kulcs ON tetel.afa_kulcs = afa_kulcs.kod
  INNER JOIN (SELECT tetel_kod
                FROM tetel_raktar
               WHERE (raktar_kod = :raktar)
               GROUP BY tetel_kod) tetel_raktar ON tetel.kod = tetel_raktar.tetel_kod
  INNER JOIN (SELECT cel.tetel_kod, SUM(cel.mennyiseg) AS mennyiseg
                FROM (SELECT kod, tetel_kod, mennyiseg, fej_kod
                        FROM raktar_mozgas
                       WHERE (csak_fobizonylat_tetel = 0)
                         AND (cel_raktar_kod = :raktar)
                         AND (forras_raktar_kod = 0)
                         AND ( (netto_osszeg_huf >= 0)
                            OR ((SELECT raktar_mozgas_fej.sztornozott_bizonylat_kod
                                   FROM raktar_mozgas_fej
                                  WHERE raktar_mozgas_fej.kod = raktar_mozgas.fej_kod) <> 0) )
                      UNION
                      SELECT kod, tetel_kod, mennyiseg, fej_kod
                        FROM raktar_mozgas
                       WHERE (csak_fobizonylat_tetel = 0)
                         AND (cel_raktar_kod = :raktar)
                         AND (forras_raktar_kod = 0)
                         AND (netto_osszeg_huf < 0)
                         AND ((SELECT raktar_mozgas_fej.sztornozott_bizonylat_kod
                                 FROM raktar_mozgas_fej
                                WHERE raktar_mozgas_fej.kod = raktar_mozgas.fej_kod) = 0)
                      UNION
                      SELECT kod, tetel_kod, mennyiseg, fej_kod
                        FROM raktar_mozgas
                       WHERE (csak_fobizonylat_tetel = 0)
                         AND (cel_raktar_kod = :raktar)
                         AND (forras_raktar_kod <> 0)
                      UNION
                      SELECT kod, tetel_kod, mennyiseg*-1, fej_kod
                        FROM raktar_mozgas
                       WHERE (csak_fobizonylat_tetel = 0)
                         AND (forras_raktar_kod = :raktar)) cel
               INNER JOIN raktar_mozgas_fej ON cel.fej_kod = raktar_mozgas_fej.kod
               WHERE (raktar_mozgas_fej.datum <= :datum2)
               GROUP BY cel.tetel_kod) raktar_mozgas ON (raktar_mozgas.tetel_kod = tetel.kod)
  WHERE (tetel_tipus <> 0)
    AND (fajta1 = 18)
    AND ( (tetel.szoveges_kod <> '') OR (null_to_zero(raktar_mozgas.mennyiseg) <> 0) )
  ORDER BY sor3
