#!/usr/bin/env bash
# Draws docs/screens/daily_meal.png: the meal page on a planned day with
# items, in the program's screenshot mode on a fresh working folder.
# Run from anywhere after a build.
set -euo pipefail
source "$(dirname "$0")/fresh-program.sh"
sqlite3 "$VEXLO_HOME/res/KorvaneDB.mdb" <<'SQL'
insert into MealsSetupDB (ID, meal, calories, total_fat, total_carbs, protein, category, HandheldUID, Attribute, DesktopFlag) values
  (2, 'Oatmeal with Berries', 210, 4, 38, 7, 0, 0, 78, 1), (4, 'Scrambled Eggs (2)', 180, 12, 2, 13, 0, 0, 78, 1),
  (6, 'Grilled Chicken Breast', 165, 3.6, 0, 31, 0, 0, 78, 1), (8, 'Brown Rice, 1 cup', 216, 1.8, 45, 5, 0, 0, 78, 1),
  (10, 'Steamed Broccoli', 55, 0.6, 11, 3.7, 0, 0, 78, 1), (12, 'Greek Yogurt', 100, 0.7, 6, 17, 0, 0, 78, 1),
  (14, 'Whey Protein Shake', 120, 1.5, 3, 24, 1, 0, 78, 1), (16, 'Fish Oil', 10, 1, 0, 0, 1, 0, 78, 1);
insert into DailyMealsDB (day, date, Water, MealRef1, MealTime1, MealRef2, MealTime2, MealRef3, MealTime3, MealRef4, MealTime4,
  MealRef5, MealTime5, MealRef6, MealTime6, category, Note, HandheldUID, Attribute, UserID) values
  (9, date('now', 'localtime'), 12, -1, '07:30:00', -1, '10:00:00', -1, '12:30:00', -1, '15:30:00', -1, '18:30:00', -1,
   '21:00:00', 0, 'Leg day: extra rice at lunch. Prepare the chicken the evening before.', 0, 78, 1);
insert into MealExtDB (ID, Foods1, Foods2, Foods3, Foods4, Foods5, Foods6, HandheldUID, Attribute) values
  (1060, '2,4,', '12,', '6,8,10,', '12,', '6,10,', '12,', 0, 78);
insert into MealPortionsDB values (530, 5, 4, 3, 0, 0, 0, 78);
SQL
(cd "$work" && run --screenshot "$repo/docs/screens/daily_meal.png" --page DAILYMEAL.HTM)
echo "written: $repo/docs/screens/daily_meal.png"
