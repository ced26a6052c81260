-- Exercise catalogue delivered with the program.
-- ExGroup 0 upper body (ExMuscle 0 chest, 1 shoulders, 2 back, 3 triceps,
-- 4 biceps), 1 lower body (0 quadriceps, 1 hamstrings, 2 calves,
-- 3 abdominals), 2 aerobics (ExMuscle 0).
-- Even ids, HandheldUID 0, ExAttribute 32 (blank: delivered rows are not
-- pending for the handheld), ExDesktopFlag 0 (not created on the desktop).
BEGIN;

INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (2, 0, 0, 'Barbell Bench Press',
          'Lie on a flat bench, grip the bar slightly wider than shoulder width, lower it to mid-chest and press it back up until the arms are straight. Keep the feet flat and the shoulder blades pulled together.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (4, 0, 0, 'Incline Dumbbell Press',
          'On a bench set to about 30 degrees, press the dumbbells up from the upper chest until the arms are straight, then lower them slowly to the sides of the chest.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (6, 0, 0, 'Decline Bench Press',
          'On a decline bench with the feet secured, lower the bar to the lower chest and press it back up. Works the lower part of the chest.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (8, 0, 0, 'Dumbbell Flyes',
          'Lie on a flat bench with the dumbbells above the chest and the elbows slightly bent. Open the arms in a wide arc until you feel a stretch, then bring them back together over the chest.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (10, 0, 0, 'Cable Crossover',
          'Stand between two high pulleys, lean forward slightly and pull the handles down and together in front of the hips. Return slowly with the elbows slightly bent.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (12, 0, 0, 'Push-Ups',
          'Hands slightly wider than the shoulders, body straight from head to heels. Lower the chest to just above the floor and push back up.', 0, 32, 0);

INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (14, 0, 1, 'Seated Dumbbell Shoulder Press',
          'Sit upright with back support, dumbbells at shoulder height, palms forward. Press them overhead until the arms are straight and lower them under control.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (16, 0, 1, 'Standing Military Press',
          'Stand with the bar on the front of the shoulders, brace the trunk and press the bar straight overhead. Do not lean back.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (18, 0, 1, 'Lateral Raise',
          'Stand with dumbbells at the sides, elbows slightly bent, and raise the arms out to the sides up to shoulder height. Lower slowly.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (20, 0, 1, 'Front Raise',
          'Raise a dumbbell or plate in front of the body up to eye level with nearly straight arms, then lower it slowly. Avoid swinging.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (22, 0, 1, 'Bent-Over Rear Delt Raise',
          'Bend forward at the hips with a flat back and raise the dumbbells out to the sides, squeezing the shoulder blades. Works the rear shoulders.', 0, 32, 0);

INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (24, 0, 2, 'Pull-Ups',
          'Hang from a bar with an overhand grip slightly wider than the shoulders and pull up until the chin is over the bar. Lower all the way down.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (26, 0, 2, 'Lat Pulldown',
          'Sit at the pulldown machine, grip the bar wide and pull it down to the upper chest while leaning back slightly. Let it rise slowly.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (28, 0, 2, 'Bent-Over Barbell Row',
          'Hinge forward with a flat back, knees slightly bent, and pull the bar to the lower ribs. Lower it under control.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (30, 0, 2, 'One-Arm Dumbbell Row',
          'Support one knee and hand on a bench and pull the dumbbell up to the hip with the other arm, keeping the back flat.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (32, 0, 2, 'Seated Cable Row',
          'Sit at the low pulley with the knees slightly bent and pull the handle to the waist, squeezing the shoulder blades together. Keep the back upright.', 0, 32, 0);

INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (34, 0, 3, 'Close-Grip Bench Press',
          'Bench press with the hands about shoulder width apart, keeping the elbows close to the body.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (36, 0, 3, 'Lying Triceps Extension',
          'Lie on a bench holding a bar or EZ-bar above the chest. Bend only at the elbows to lower it towards the forehead, then straighten the arms.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (38, 0, 3, 'Triceps Pushdown',
          'At a high pulley, keep the elbows at the sides and push the bar or rope down until the arms are straight. Return slowly.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (40, 0, 3, 'Bench Dips',
          'Hands on the edge of a bench behind you, legs out in front. Bend the elbows to lower the body, then push back up.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (42, 0, 3, 'Overhead Dumbbell Extension',
          'Hold one dumbbell overhead with both hands and lower it behind the head by bending the elbows, then straighten the arms.', 0, 32, 0);

INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (44, 0, 4, 'Barbell Curl',
          'Stand with the bar at arm''s length, palms forward, and curl it to the shoulders without moving the elbows forward or swinging the body.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (46, 0, 4, 'Alternating Dumbbell Curl',
          'Curl one dumbbell at a time, turning the palm up as it rises. Lower fully before curling the other arm.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (48, 0, 4, 'Hammer Curl',
          'Curl the dumbbells with the palms facing each other throughout. Works the biceps and the forearms.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (50, 0, 4, 'Preacher Curl',
          'Rest the upper arms on the preacher bench pad and curl the bar or dumbbell up, then lower until the arms are almost straight.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (52, 0, 4, 'Concentration Curl',
          'Seated, brace the elbow against the inner thigh and curl the dumbbell towards the shoulder, squeezing at the top.', 0, 32, 0);

INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (54, 1, 0, 'Barbell Squat',
          'Bar across the upper back, feet shoulder width apart. Sit back and down until the thighs are parallel to the floor, then stand up, keeping the chest up and the knees in line with the toes.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (56, 1, 0, 'Front Squat',
          'Hold the bar across the front of the shoulders, elbows high, and squat down with an upright trunk. Stand up through the heels.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (58, 1, 0, 'Leg Press',
          'Feet shoulder width apart on the platform. Lower it until the knees are bent to about 90 degrees and press back up without locking the knees.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (60, 1, 0, 'Leg Extension',
          'Sit in the machine with the pad on the lower shins and straighten the legs, pausing at the top. Lower slowly.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (62, 1, 0, 'Walking Lunges',
          'Step forward into a lunge until the back knee nearly touches the floor, then step through into the next lunge. Keep the trunk upright.', 0, 32, 0);

INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (64, 1, 1, 'Lying Leg Curl',
          'Lie face down on the machine with the pad behind the ankles and curl the heels towards the buttocks. Lower under control.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (66, 1, 1, 'Seated Leg Curl',
          'Sit in the machine with the pad behind the lower legs and pull it down and back by bending the knees.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (68, 1, 1, 'Romanian Deadlift',
          'Hold the bar at the hips, knees slightly bent, and hinge forward with a flat back, sliding the bar down the thighs until you feel a stretch in the hamstrings. Return by driving the hips forward.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (70, 1, 1, 'Stiff-Legged Deadlift',
          'With the legs nearly straight, lower the bar or dumbbells towards the floor by hinging at the hips and keeping the back flat, then stand back up.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (72, 1, 1, 'Good Mornings',
          'Bar across the upper back, knees soft. Bend forward from the hips with a flat back until the trunk is nearly parallel to the floor, then stand up. Start light.', 0, 32, 0);

INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (74, 1, 2, 'Standing Calf Raise',
          'Stand with the balls of the feet on a step or the machine platform. Rise as high as possible onto the toes, pause, then lower the heels below the step.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (76, 1, 2, 'Seated Calf Raise',
          'Seated with the pad on the knees and the balls of the feet on the platform, raise the heels as high as possible and lower them slowly.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (78, 1, 2, 'Donkey Calf Raise',
          'Bent forward at the hips with the balls of the feet on a block, raise and lower the heels through the full range.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (80, 1, 2, 'Leg Press Calf Raise',
          'On the leg press with the legs straight and only the balls of the feet on the platform, push the platform away by pointing the toes.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (82, 1, 2, 'Single-Leg Calf Raise',
          'Holding a dumbbell in one hand and a support with the other, raise the heel of one foot from a step as high as possible. Switch legs.', 0, 32, 0);

INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (84, 1, 3, 'Crunches',
          'Lie on your back with the knees bent. Curl the shoulders off the floor by tightening the abdominals, hold briefly and lower. Do not pull on the neck.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (86, 1, 3, 'Reverse Crunches',
          'Lie on your back with the knees bent and raised. Curl the hips off the floor towards the chest, then lower slowly.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (88, 1, 3, 'Hanging Leg Raise',
          'Hang from a bar and raise the knees or straight legs towards the chest without swinging. Lower under control.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (90, 1, 3, 'Cable Crunch',
          'Kneel below a high pulley holding the rope beside the head and crunch down, bringing the elbows towards the knees.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (92, 1, 3, 'Plank',
          'Hold the body straight, resting on the forearms and toes, with the abdominals tight. Count the seconds held as repetitions.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (94, 1, 3, 'Bicycle Crunch',
          'On your back, bring one knee towards the chest while turning the opposite elbow towards it, then switch sides in a pedalling motion.', 0, 32, 0);

INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (96, 2, 0, 'Brisk Walking',
          'Walk at a pace that raises your breathing but still lets you talk. Outdoors or on a treadmill.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (98, 2, 0, 'Running',
          'Run at a steady pace; treadmill or outdoors. Build up time gradually.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (100, 2, 0, 'Stationary Bike',
          'Cycle at a steady cadence; adjust the resistance to reach the planned intensity.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (102, 2, 0, 'Stair Climber',
          'Climb at a steady pace without leaning on the rails.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (104, 2, 0, 'Elliptical Trainer',
          'Low-impact whole-body aerobic exercise; use the handles and keep an upright posture.', 0, 32, 0);
INSERT INTO ExSetupDB (ID, ExGroup, ExMuscle, ExName, ExHelp, HandheldUID, ExAttribute, ExDesktopFlag)
  VALUES (106, 2, 0, 'Rowing Machine',
          'Drive with the legs first, then lean back slightly and pull the handle to the lower ribs; return in the reverse order.', 0, 32, 0);
COMMIT;
