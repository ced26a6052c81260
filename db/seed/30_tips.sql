-- Tip-of-the-day texts, numbered 1..n without gaps (the tip dialog picks
-- tips by number). type 99: a tip about the desktop program, type 1: a tip
-- about the handheld program.
BEGIN;
INSERT INTO tips (tipid, tiptext, type) VALUES (1,
  'Plan the whole week ahead: open the Upper Body, Lower Body and Aerobics sheets, choose each day and set its status to Planned. A plan written down in advance is much easier to follow.', 99);
INSERT INTO tips (tipid, tiptext, type) VALUES (2,
  'Take the handheld to the gym and record your actual sets, repetitions and weights as you go. They reach the desktop with your next synchronisation.', 1);
INSERT INTO tips (tipid, tiptext, type) VALUES (3,
  'An unplanned day is shown as a template copied from your last planned day. Adjust it and set the status to Planned to keep it.', 99);
INSERT INTO tips (tipid, tiptext, type) VALUES (4,
  'Progress comes from gradual overload: when you can complete all planned repetitions with good form, raise the weight a little at the next workout.', 99);
INSERT INTO tips (tipid, tiptext, type) VALUES (5,
  'Records that came from the handheld can only be deleted on the handheld. Delete them there and synchronise.', 1);
INSERT INTO tips (tipid, tiptext, type) VALUES (6,
  'Warm up before every weight workout with a few minutes of light aerobics and one or two light sets of the first exercise.', 99);
INSERT INTO tips (tipid, tiptext, type) VALUES (7,
  'Rest days are part of the programme. Muscles grow while they recover, not while you train them.', 99);
INSERT INTO tips (tipid, tiptext, type) VALUES (8,
  'Your personal calendar of upper-body, lower-body, aerobics and free days is set up on the handheld; the desktop day lists follow it after you synchronise.', 1);
INSERT INTO tips (tipid, tiptext, type) VALUES (9,
  'Record the actual workout as well as the plan. The workout reports compare the two so you can see where you fell short or did more.', 99);
INSERT INTO tips (tipid, tiptext, type) VALUES (10,
  'Plan each day''s six meals and six supplements on the Meal sheet. Vexlo reminds you at the planned meal times while it runs, even when it is hidden in the tray.', 99);
INSERT INTO tips (tipid, tiptext, type) VALUES (11,
  'Synchronise at least once a day so that the desktop and the handheld show the same plans and records.', 1);
INSERT INTO tips (tipid, tiptext, type) VALUES (12,
  'Spread your protein over the day''s meals rather than eating most of it at dinner.', 99);
INSERT INTO tips (tipid, tiptext, type) VALUES (13,
  'Drink water steadily through the day and more on training days. Log your cups of water on the Meal sheet.', 99);
INSERT INTO tips (tipid, tiptext, type) VALUES (14,
  'Use the reference food list on the Meal Setup page to add foods to your meal catalogue with their nutrients already filled in.', 99);
INSERT INTO tips (tipid, tiptext, type) VALUES (15,
  'Record your meals on the handheld as you eat them, so the actual meal record matches what you really ate.', 1);
INSERT INTO tips (tipid, tiptext, type) VALUES (16,
  'Take your physical measurements at the same time of day, for example every second Monday morning before breakfast, so the numbers are comparable.', 99);
INSERT INTO tips (tipid, tiptext, type) VALUES (17,
  'Attach a progress photo to a measurement. The photo comparison report shows how your body changes over the twelve weeks.', 99);
INSERT INTO tips (tipid, tiptext, type) VALUES (18,
  'Progress photos saved on the desktop are copied to the handheld at the next synchronisation, so you can carry your before picture with you.', 1);
INSERT INTO tips (tipid, tiptext, type) VALUES (19,
  'The scale alone does not tell the whole story. Watch your waist, your body-fat percentage and your lean mass on the measurement reports.', 99);
INSERT INTO tips (tipid, tiptext, type) VALUES (20,
  'Sleep is when you recover. Keep a sleep log and compare your best training weeks with your sleep.', 99);
INSERT INTO tips (tipid, tiptext, type) VALUES (21,
  'Enter your blood pressure and heart rate readings on the handheld wherever you take them; they appear among the vital measurements on the desktop.', 1);
INSERT INTO tips (tipid, tiptext, type) VALUES (22,
  'Use the Utility calculator for your body mass index, target heart rate zone, waist-to-hip ratio and body-fat percentage.', 99);
INSERT INTO tips (tipid, tiptext, type) VALUES (23,
  'Keep most aerobic sessions at a moderate intensity you can hold for the whole session. Record the intensity of each minute to see your effort on the aerobics report.', 99);
INSERT INTO tips (tipid, tiptext, type) VALUES (24,
  'Control the weight on the way down. A slow, steady lowering phase works the muscle more and protects the joints.', 99);
INSERT INTO tips (tipid, tiptext, type) VALUES (25,
  'Keep the handheld charged before a workout: a set you cannot enter at the gym is a set you have to remember later.', 1);
INSERT INTO tips (tipid, tiptext, type) VALUES (26,
  'Choose whole foods most of the time: lean meat, fish, eggs, pulses, whole grains, vegetables and fruit.', 99);
INSERT INTO tips (tipid, tiptext, type) VALUES (27,
  'When the twelve weeks are over, start a New Cycle. Your finished cycle is archived and can be viewed later in backup mode.', 99);
INSERT INTO tips (tipid, tiptext, type) VALUES (28,
  'Do not skip the legs. The Lower Body sheet plans quadriceps, hamstrings, calves and abdominals on their own days.', 99);
INSERT INTO tips (tipid, tiptext, type) VALUES (29,
  'Up to five people can share one desktop installation; make sure the handheld is synchronised with the right user.', 1);
INSERT INTO tips (tipid, tiptext, type) VALUES (30,
  'Charts show each measurement over time. A steady trend matters more than a single good or bad day.', 99);
COMMIT;
