-- Tables of the database delivered with Vexlo (res/KorvaneDB.mdb).
--
-- The program binds most tables by column position, so the order of the
-- columns below is part of the file format: never reorder, insert or drop a
-- column. The file is shared with the handheld's synchronisation conduit.
--
-- Stored forms:
--   8/16/32-bit integers, ids, flags  INTEGER (attribute columns typed 8-bit
--                                     hold 78 'N', 85 'U' or 32 blank)
--   one-character attributes          TEXT ('N', 'U' or ' ')
--   dates                             TEXT 'YYYY-MM-DD'
--   times of day                      TEXT 'HH:MM:SS'
--   yes/no                            INTEGER 0 or 1
--   single-precision floats           REAL
--   text and long text                TEXT
--   byte strings                      BLOB
-- Lengths in the comments are the limits the program enforces; the engine
-- does not.
--
-- Deliberately no primary keys, no UNIQUE constraints and no indexes: every
-- query scans rows in insertion (rowid) order, so two queries with the same
-- condition see the rows in the same order, and identifiers are allocated by
-- the program itself.

-- Users (at most five); user 1 is the default user.
-- UserName at most 20 characters, UserGoal at most 4096.
CREATE TABLE UserDB (
  ID            INTEGER,  -- 8-bit user number
  UserName      TEXT,
  UserGoal      TEXT,
  HandheldUID   INTEGER,
  Attribute     INTEGER
);

-- Birth date and form of address of a user (at most one row per user).
-- Gender: 0 Mr, 1 Ms, 2 Mrs.
CREATE TABLE UserMoreInfoDB (
  UserID        INTEGER,
  BirthDate     TEXT,
  Gender        INTEGER,
  HandheldUID   INTEGER,
  Attribute     INTEGER
);

-- Exercise catalogue shared by all users.
-- ExGroup: 0 upper body, 1 lower body, 2 aerobics. ExMuscle: upper 0 chest,
-- 1 shoulders, 2 back, 3 triceps, 4 biceps; lower 0 quadriceps,
-- 1 hamstrings, 2 calves, 3 abdominals; aerobics 0.
-- ExName at most 100 characters, ExHelp at most 4096.
CREATE TABLE ExSetupDB (
  ID            INTEGER,
  ExGroup       INTEGER,
  ExMuscle      INTEGER,
  ExName        TEXT,
  ExHelp        TEXT,
  HandheldUID   INTEGER,
  ExAttribute   INTEGER,
  ExDesktopFlag INTEGER   -- 1 for exercises created on the desktop
);

-- Weights (pounds) offered by the workout logs; read only.
CREATE TABLE WeightsDB (
  ID            INTEGER,
  Weights       REAL,
  WtAttributes  INTEGER
);

-- Meal and supplement catalogue with nutrients per item.
-- meal at most 100 characters, note at most 4096.
-- calories in kcal; fats, sugar, fibre, carbs, protein in grams;
-- cholesterol, potassium, sodium in milligrams.
-- category: 0 regular meal, 1 supplement.
CREATE TABLE MealsSetupDB (
  ID             INTEGER,
  meal           TEXT,
  calories       REAL,
  total_fat      REAL,
  saturated_fat  REAL,
  sugar          REAL,
  cholesterol    REAL,
  dietary_fiber  REAL,
  potassium      REAL,
  sodium         REAL,
  total_carbs    REAL,
  protein        REAL,
  note           TEXT,
  category       INTEGER,
  HandheldUID    INTEGER,
  Attribute      INTEGER,
  DesktopFlag    INTEGER   -- 1 for items created on the desktop
);

-- Reference foods from which catalogue items are copied (per 100 g).
-- Same columns as MealsSetupDB except category, which is the four-digit
-- food-group code as text ('0100', '0900', ...), and the trailing isAdded
-- (0/1: already copied into the catalogue).
CREATE TABLE USDADB (
  ID             INTEGER,
  MEAL           TEXT,
  calories       REAL,
  total_fat      REAL,
  saturated_fat  REAL,
  sugar          REAL,
  cholesterol    REAL,
  dietary_fiber  REAL,
  potassium      REAL,
  sodium         REAL,
  total_carbs    REAL,
  protein        REAL,
  note           TEXT,
  category       TEXT,
  HandheldUID    INTEGER,
  Attribute      INTEGER,
  DesktopFlag    INTEGER,
  isAdded        INTEGER
);

-- Upper-body workout plan (category 0) and actual (category 1) per user and
-- day. set1to5/set6: 5 exercise ids (at most 50 characters); reps, weights
-- (WeightsDB ids), rest, intensity: 30 comma-separated items each;
-- note at most 4095 characters.
CREATE TABLE DailyUpperBodyDB (
  day           INTEGER,
  date          TEXT,
  starttime     TEXT,
  endtime       TEXT,
  set1to5       TEXT,
  set6          TEXT,
  reps          TEXT,
  weights       TEXT,
  rest          TEXT,
  intensity     TEXT,
  category      INTEGER,
  note          TEXT,
  HandheldUID   INTEGER,
  RecordAttr    INTEGER,
  UserID        INTEGER
);

-- Template of the upper-body day being viewed (same columns as
-- DailyUpperBodyDB).
CREATE TABLE tmpUpperBodyDB (
  day           INTEGER,
  date          TEXT,
  starttime     TEXT,
  endtime       TEXT,
  set1to5       TEXT,
  set6          TEXT,
  reps          TEXT,
  weights       TEXT,
  rest          TEXT,
  intensity     TEXT,
  category      INTEGER,
  note          TEXT,
  HandheldUID   INTEGER,
  RecordAttr    INTEGER,
  UserID        INTEGER
);

-- Lower-body workout plan and actual per user and day. set1to5/set6:
-- 4 exercise ids (at most 50 characters); list columns 24 items each;
-- note at most 4095 characters.
CREATE TABLE DailyLowerBodyDB (
  day           INTEGER,
  date          TEXT,
  starttime     TEXT,
  endtime       TEXT,
  set1to5       TEXT,
  set6          TEXT,
  reps          TEXT,
  weights       TEXT,
  rest          TEXT,
  intensity     TEXT,
  category      INTEGER,
  note          TEXT,
  HandheldUID   INTEGER,
  RecAttribute  INTEGER,
  UserID        INTEGER
);

-- Template of the lower-body day being viewed (same columns as
-- DailyLowerBodyDB).
CREATE TABLE tmpLowerBodyDB (
  day           INTEGER,
  date          TEXT,
  starttime     TEXT,
  endtime       TEXT,
  set1to5       TEXT,
  set6          TEXT,
  reps          TEXT,
  weights       TEXT,
  rest          TEXT,
  intensity     TEXT,
  category      INTEGER,
  note          TEXT,
  HandheldUID   INTEGER,
  RecAttribute  INTEGER,
  UserID        INTEGER
);

-- Aerobics plan and actual per user and day (date comes before day here).
-- total_min 0..60; exercise is an ExSetupDB id of group 2; intensity holds
-- total_min items, each followed by a comma; note at most 4095 characters.
CREATE TABLE DailyAerobicsDB (
  date          TEXT,
  day           INTEGER,
  starttime     TEXT,
  endtime       TEXT,
  total_min     INTEGER,
  exercise      INTEGER,
  intensity     TEXT,
  note          TEXT,
  category      INTEGER,
  HandheldUID   INTEGER,
  Attribute     INTEGER,
  UserID        INTEGER
);

-- Template of the aerobics day being viewed (same columns as
-- DailyAerobicsDB).
CREATE TABLE tmpAerobicsDB (
  date          TEXT,
  day           INTEGER,
  starttime     TEXT,
  endtime       TEXT,
  total_min     INTEGER,
  exercise      INTEGER,
  intensity     TEXT,
  note          TEXT,
  category      INTEGER,
  HandheldUID   INTEGER,
  Attribute     INTEGER,
  UserID        INTEGER
);

-- Meal plan and actual per user and day: six regular meals and six
-- supplements, each a reference (0 none, -1 items in MealExtDB, > 0 one
-- MealsSetupDB id), a time and a flag; Note at most 4095 characters.
CREATE TABLE DailyMealsDB (
  day           INTEGER,
  date          TEXT,
  Water         INTEGER,
  MealRef1      INTEGER,
  MealTime1     TEXT,
  MealFlag1     INTEGER,
  MealRef2      INTEGER,
  MealTime2     TEXT,
  MealFlag2     INTEGER,
  MealRef3      INTEGER,
  MealTime3     TEXT,
  MealFlag3     INTEGER,
  MealRef4      INTEGER,
  MealTime4     TEXT,
  MealFlag4     INTEGER,
  MealRef5      INTEGER,
  MealTime5     TEXT,
  MealFlag5     INTEGER,
  MealRef6      INTEGER,
  MealTime6     TEXT,
  MealFlag6     INTEGER,
  SuppRef1      INTEGER,
  SuppTime1     TEXT,
  SuppFlag1     INTEGER,
  SuppRef2      INTEGER,
  SuppTime2     TEXT,
  SuppFlag2     INTEGER,
  SuppRef3      INTEGER,
  SuppTime3     TEXT,
  SuppFlag3     INTEGER,
  SuppRef4      INTEGER,
  SuppTime4     TEXT,
  SuppFlag4     INTEGER,
  SuppRef5      INTEGER,
  SuppTime5     TEXT,
  SuppFlag5     INTEGER,
  SuppRef6      INTEGER,
  SuppTime6     TEXT,
  SuppFlag6     INTEGER,
  category      INTEGER,
  Note          TEXT,
  HandheldUID   INTEGER,
  Attribute     INTEGER,
  UserID        INTEGER
);

-- Items of the six intervals of one kind (regular or supplement) of a daily
-- meal record. ID = user * 1024 + day * 4 + category * 2 + kind.
-- Foods1..Foods6: MealsSetupDB ids each followed by a comma, at most 511
-- characters.
CREATE TABLE MealExtDB (
  ID            INTEGER,
  Foods1        TEXT,
  Foods2        TEXT,
  Foods3        TEXT,
  Foods4        TEXT,
  Foods5        TEXT,
  Foods6        TEXT,
  HandheldUID   INTEGER,
  Attribute     INTEGER
);

-- Planned portions of a daily meal record.
-- ID = user * 512 + day * 2 + category.
CREATE TABLE MealPortionsDB (
  ID              INTEGER,
  ProteinPortions INTEGER,
  CarbPortions    INTEGER,
  VegPortions     INTEGER,
  PortionsExtra1  INTEGER,
  PortionsExtra2  INTEGER,
  HandheldUID     INTEGER,
  Attribute       INTEGER
);

-- Physical measurements: girths in inches, weight in pounds, body fat in
-- percent. note up to 65535 characters (a single space when empty).
CREATE TABLE MeasurementDB (
  date          TEXT,
  l_thigh       REAL,
  r_thigh       REAL,
  l_arms        REAL,
  r_arms        REAL,
  l_calf        REAL,
  r_calf        REAL,
  chest         REAL,
  waist         REAL,
  neck          REAL,
  hips          REAL,
  weight        REAL,
  fat           REAL,
  note          TEXT,
  HandheldUID   INTEGER,
  Attribute     TEXT,
  ID            INTEGER,
  UserID        INTEGER
);

-- Extension of a physical measurement: height in whole inches and three
-- further girths in inches. MeasExtra1/MeasExtra2 belong to the handheld;
-- the desktop never reads or writes them.
CREATE TABLE MeasExtDB (
  MeasurementID INTEGER,
  Height        INTEGER,
  Abdominals    REAL,
  Forearm       REAL,
  Wrist         REAL,
  MeasExtra1    REAL DEFAULT 0,
  MeasExtra2    REAL DEFAULT 0,
  HandheldUID   INTEGER,
  Attribute     TEXT
);

-- Progress photo of a measurement as an 8-bit palette bitmap for the
-- handheld. ID is the measurement id, Type the photo slot; Palette holds
-- "r,g,b," per entry; BitsSize = WidthBytes * Height * Planes.
CREATE TABLE MeasBitmapDB (
  ID            INTEGER,
  Type          INTEGER,
  Height        INTEGER,
  Width         INTEGER,
  WidthBytes    INTEGER,
  Planes        INTEGER,
  BitsPixel     INTEGER,
  Bits          BLOB,
  Palette       TEXT,
  HandheldUID   INTEGER,
  Attribute     TEXT,
  BitsSize      INTEGER
);

-- Vital measurements (readings without units). note up to 65535 characters.
CREATE TABLE IrrMeasDB (
  ID            INTEGER,
  UserID        INTEGER,
  date          TEXT,
  SysBP         REAL,
  DiaBP         REAL,
  HR            REAL,
  Sugar         REAL,
  Cholesterol   REAL,
  Oth1          REAL,
  Oth2          REAL,
  Oth3          REAL,
  note          TEXT,
  HandheldUID   INTEGER,
  Attribute     TEXT
);

-- Sleep log: one row per night. Quality: 0 sufficient, 1 good,
-- 2 excellent, 3 insufficient. SleepExtra1/SleepExtra2 belong to the
-- handheld; the desktop writes 0 and never reads them.
-- note up to 65535 characters.
CREATE TABLE SleepDB (
  ID            INTEGER,
  UserID        INTEGER,
  date          TEXT,
  SleepTime     TEXT,
  WakeupTime    TEXT,
  Hours         REAL,
  Quality       INTEGER,
  SleepExtra1   REAL DEFAULT 0,
  SleepExtra2   REAL DEFAULT 0,
  note          TEXT,
  HandheldUID   INTEGER,
  Attribute     TEXT
);

-- Personal programme calendar: the type of each day (0 free, 1 upper body,
-- 2 aerobics, 3 lower body). Written only by the handheld's conduit; the
-- desktop reads day, dayType and UserID.
CREATE TABLE DailyCustomDB (
  day           INTEGER,
  dayType       INTEGER,
  UserID        INTEGER,
  HandheldUID   INTEGER DEFAULT 0,
  Attribute     INTEGER DEFAULT 32
);

-- Tip-of-the-day texts, numbered 1..n without gaps. tiptext at most 255
-- characters; type 99 is a tip about the desktop program, any other value
-- a tip about the handheld program.
CREATE TABLE tips (
  tipid         INTEGER,
  tiptext       TEXT,
  type          INTEGER
);
