#!/usr/bin/env bash
# Draws docs/screens/ulreport.png, loreport.png, areport.png and
# mealreport.png: the four day reports of a planned and performed day, in
# the program's screenshot mode (1280 x 900) on a fresh working folder.
# Run from anywhere after a build.
set -euo pipefail
source "$(dirname "$0")/fresh-program.sh"
sqlite3 "$VEXLO_HOME/res/KorvaneDB.mdb" <<'SQL'
update UserDB set UserName = 'Anna' where ID = 1;
INSERT INTO DailyUpperBodyDB VALUES (1, '2026-03-02', '06:00:00', '06:46:00', '2,14,24,34,44', '4,16,26,36,46', '12,10,8,6,12,12,12,10,8,6,12,12,12,10,8,6,12,12,12,10,8,6,12,12,12,10,8,6,12,12', '10,12,14,16,10,10,6,8,10,12,6,6,10,12,14,16,10,10,4,6,8,10,4,4,6,8,10,12,6,6', '1,1,1,1,0,2,1,1,1,1,0,2,1,1,1,1,0,2,1,1,1,1,0,2,1,1,1,1,0,0', '5,6,7,8,9,10,5,6,7,8,9,10,5,6,7,8,9,10,5,6,7,8,9,10,5,6,7,8,9,10', 0, 'Chest first, rest two minutes before the high point.', 0, 78, 1);
INSERT INTO DailyUpperBodyDB VALUES (1, '2026-03-02', '06:10:00', '07:02:00', '2,14,24,34,44', '4,16,26,36,46', '12,10,8,6,12,10,12,10,8,6,12,12,12,10,8,6,12,12,12,10,8,6,12,12,12,10,8,6,12,12', '10,12,14,16,10,10,6,8,10,12,6,6,10,12,14,16,10,10,4,6,8,10,4,4,6,8,10,12,6,6', '1,1,1,1,0,2,1,1,1,1,0,2,1,1,1,1,0,2,1,1,1,1,0,2,1,1,1,1,0,0', '5,6,7,8,9,10,5,6,7,8,9,10,5,6,7,8,9,10,5,6,7,8,9,10,5,6,7,8,9,10', 1, 'Last chest set two reps short.', 0, 78, 1);
INSERT INTO DailyLowerBodyDB VALUES (3, '2026-03-04', '18:00:00', '18:40:00', '54,64,74,84', '56,66,76,86', '12,10,8,6,12,12,12,10,8,6,12,12,12,10,8,6,12,12,12,10,8,6,12,12', '14,16,18,20,14,14,8,10,12,14,8,8,10,12,14,16,10,10,1,1,1,1,1,1', '1,1,1,1,0,2,1,1,1,1,0,2,1,1,1,1,0,2,1,1,1,1,0,2', '5,6,7,8,9,10,5,6,7,8,9,10,5,6,7,8,9,10,5,6,7,8,9,10', 0, 'Squats deep, knees out.', 0, 78, 1);
INSERT INTO DailyAerobicsDB VALUES ('2026-03-03', 2, '06:00:00', '06:20:00', 20, 96, '5,5,6,7,8,9,6,7,8,9,6,7,8,9,6,7,8,9,10,5,', 'Brisk, arms swinging.', 0, 0, 78, 1), ('2026-03-03', 2, '06:05:00', '06:20:00', 15, 100, '5,5,6,7,8,9,6,7,8,9,6,7,8,10,5,', 'Bike, the park was closed.', 1, 0, 78, 1);
insert into MealsSetupDB (ID, meal, calories, total_fat, total_carbs, protein, category, HandheldUID, Attribute, DesktopFlag) values (2, 'Oatmeal with berries', 150, 3, 27, 5, 0, 0, 78, 1), (4, 'Scrambled eggs', 140, 10, 1, 12, 0, 0, 78, 1), (6, 'Whole-grain toast', 80, 1, 14, 3, 0, 0, 78, 1), (8, 'Chicken breast', 165, 3.6, 0, 31, 0, 0, 78, 1), (10, 'Brown rice', 215, 1.8, 45, 5, 0, 0, 78, 1), (12, 'Fish oil', 10, 1, 0, 0, 1, 0, 78, 1);
insert into DailyMealsDB (day, date, Water, MealRef1, MealTime1, MealRef2, MealTime2, MealRef3, MealTime3, MealRef4, MealTime4, MealRef5, MealTime5, MealRef6, MealTime6, category, Note, HandheldUID, Attribute, UserID) values (1, '2026-03-02', 10, -1, '07:30:00', -1, '10:00:00', -1, '12:30:00', -1, '15:30:00', -1, '18:30:00', 0, '21:00:00', 0, 'Drink a glass of water with every meal. ', 0, 78, 1), (1, '2026-03-02', 8, -1, '07:45:00', -1, '10:15:00', -1, '13:00:00', 0, '15:30:00', -1, '19:00:00', 0, '21:00:00', 1, 'Skipped the afternoon snack.', 0, 78, 1);
insert into MealExtDB (ID, Foods1, Foods2, Foods3, Foods4, Foods5) values (1028, '2,', '4,6,', '8,10,', '6,', '8,10,6,'), (1030, '2,', '4,6,6,', '8,10,', '', '8,10,');
insert into MealPortionsDB values (514, 6, 5, 3, 0, 0, 0, 78), (515, 5, 5, 2, 0, 0, 0, 78);
SQL
for page in ULREPORT AREPORT LOREPORT MEALREPORT; do
  name="$(echo "$page" | tr 'A-Z' 'a-z')"
  (cd "$work" && run --screenshot "$repo/docs/screens/$name.png" --page "$page.HTM")
  echo "written: $repo/docs/screens/$name.png"
done
