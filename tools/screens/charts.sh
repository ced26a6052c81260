#!/usr/bin/env bash
# Draws docs/screens/chart_report.png, vital_chart_report.png and
# sleep_chart_report.png: the three chart pages of a user with twelve weeks
# of measurements, in the program's screenshot mode on a fresh working
# folder. Run from anywhere after a build.
set -euo pipefail
source "$(dirname "$0")/fresh-program.sh"
sqlite3 "$VEXLO_HOME/res/KorvaneDB.mdb" <<'SQL'
update UserDB set UserName = 'Anna' where ID = 1;
WITH RECURSIVE w(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM w WHERE n < 11) INSERT INTO MeasurementDB (date, l_thigh, r_thigh, l_arms, r_arms, l_calf, r_calf, chest, waist, neck, hips, weight, fat, note, HandheldUID, Attribute, ID, UserID) SELECT date('2026-03-01', '+' || (n * 7) || ' days'), 23.5 - n * 0.15, 23.8 - n * 0.12, 13 + n * 0.05, 13.1 + n * 0.06, 15.2 - n * 0.02, 15.3 - n * 0.03, 39 + n * 0.2, 35 - n * 0.35, 15.8 - n * 0.03, 40.5 - n * 0.25, 182 - n * 1.1, 24 - n * 0.6, ' ', 0, 'N', 2 + 2 * n, 1 FROM w;
WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < 20) INSERT INTO IrrMeasDB (ID, UserID, date, SysBP, DiaBP, HR, Sugar, Cholesterol, Oth1, Oth2, Oth3, note, HandheldUID, Attribute) SELECT 2 + 2 * n, 1, date('2026-03-01', '+' || (n * 4) || ' days'), 138 - n * 0.8 + (n % 3), 88 - n * 0.4, 74 - n * 0.5 + (n % 2), 104 - n * 0.6, 215 - n * 1.5, 0, 0, 0, ' ', 0, 'N' FROM d;
WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < 20) INSERT INTO SleepDB (ID, UserID, date, SleepTime, WakeupTime, Hours, Quality, SleepExtra1, SleepExtra2, note, HandheldUID, Attribute) SELECT 2 + 2 * n, 1, date('2026-03-01', '+' || n || ' days'), CASE n % 4 WHEN 0 THEN '23:30:00' WHEN 1 THEN '22:45:00' WHEN 2 THEN '23:00:00' ELSE '22:15:00' END, CASE n % 3 WHEN 0 THEN '06:15:00' WHEN 1 THEN '06:45:00' ELSE '07:00:00' END, 6.75 + (n % 4) * 0.5, n % 4, 0, 0, ' ', 0, 'N' FROM d;
SQL
for page in chart_report vital_chart_report sleep_chart_report; do
  (cd "$work" && run --screenshot "$repo/docs/screens/$page.png" --page "${page^^}.HTM")
  echo "written: $repo/docs/screens/$page.png"
done
