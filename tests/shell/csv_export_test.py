#!/usr/bin/env python3
"""vexlo --export-csv on a working database filled with the stored forms the
logs and sheets write (list columns, item lists, the older single-item meal
reference, a Windows-1252 name), names and notes with commas, quotes, line
breaks and other scripts. Every file is read back with the csv module and
compared with the stored values; --user keeps one user's rows; a bad user
and a folder that cannot be made fail with a message and leave the files as
they were. No display is needed.

Each file's header is also compared with the columns docs/csv-export.md
lists for it.

Usage: csv_export_test.py PROGRAM
"""
import atexit
import csv
import io
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile

PROGRAM = sys.argv[1]
DOC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "docs", "csv-export.md")
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)


def equal(seen, wanted, what):
    check(seen == wanted, f"{what}: expected {wanted!r}, saw {seen!r}")


tmp = tempfile.mkdtemp(prefix="vexlo-csv-")
if os.environ.get("KEEP"):
    print(tmp)
else:
    atexit.register(shutil.rmtree, tmp, True)  # also when a check raises
ENV = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
ENV.update(VEXLO_HOME=f"{tmp}/work", VEXLO_REGISTRY=f"{tmp}/registry", ODBCINI=f"{tmp}/odbc.ini",
           VEXLO_CHANNEL_DIR=f"{tmp}/channel")
os.makedirs(f"{tmp}/channel", mode=0o700)


def export(*args):
    return subprocess.run([PROGRAM, "--export-csv", *args], env=ENV, cwd=tmp, capture_output=True, text=True,
                          timeout=60)


def documented_columns():
    """The first column of the table under each "### FILE" heading of the document."""
    columns, current = {}, None
    with open(DOC, encoding="utf-8") as f:
        for line in f:
            if line.startswith("### "):
                current = line[4:].strip()
                columns[current] = []
            elif current and line.startswith("| ") and not line.startswith("| Column |"):
                columns[current].append(line.split("|")[1].strip())
            elif line.startswith("## "):
                current = None
    return columns


DOCUMENTED = documented_columns()


def read_file(folder, name):
    """The file's rows after its header; checks the encoding and the line ends on the way."""
    with open(os.path.join(folder, name), "rb") as f:
        raw = f.read()
    text = raw.decode("utf-8")  # strict: a stray byte fails here
    check(raw.endswith(b"\r\n"), f"{name} does not end with CRLF")
    rows = list(csv.reader(io.StringIO(text, newline=""), strict=True))
    # Outside quoted fields every line ends with CRLF: re-writing the rows as
    # RFC 4180 gives the same bytes.
    again = io.StringIO(newline="")
    csv.writer(again, lineterminator="\r\n").writerows(rows)
    equal(again.getvalue(), text, f"{name} written again with RFC 4180 quoting")
    header, body = rows[0], rows[1:]
    equal(header, DOCUMENTED.get(name), f"{name}: the header against docs/csv-export.md")
    for i, row in enumerate(body):
        equal(len(row), len(header), f"{name} row {i + 1} field count")
    return header, [dict(zip(header, row)) for row in body]


# A first run makes the working folder from the delivered database.
first = export(f"{tmp}/empty")
equal(first.returncode, 0, "export of a new working folder: " + first.stderr)
db = sqlite3.connect(f"{tmp}/work/res/KorvaneDB.mdb")

ANNA = 'Anna, "the Rock"\nSmith'
ZOE = "Zoë Łukasz 東京"
GOAL = 'Lose 5 kg, keep "it" off\r\nfor good'
db.executescript("""
insert into UserDB values (1, 'Anna, "the Rock"' || char(10) || 'Smith',
                           'Lose 5 kg, keep "it" off' || char(13) || char(10) || 'for good', 0, 78);
insert into UserDB values (2, 'Zoë Łukasz 東京', '', 0, 78);
insert into UserDB values (3, cast(x'4A6F73E9' as text), '=1+2', 0, 78);
insert into UserMoreInfoDB values (1, '1990-04-12', 1, 0, 78);
insert into ExSetupDB values (901, 0, 0, 'Bench press, flat', '', 0, 78, 1);
insert into ExSetupDB values (903, 0, 0, 'Fly "cable"', '', 0, 78, 1);
insert into ExSetupDB values (907, 1, 0, 'Squat', '', 0, 78, 1);
insert into ExSetupDB values (905, 2, 0, 'Bike' || char(10) || 'stationary', '', 0, 78, 1);
insert into WeightsDB values (901, 37.5, 32);
insert into WeightsDB values (902, 102.25, 32);
insert into MealsSetupDB values (951, 'Porridge, oats "fine"', 150.5, 3, 0.5, 1, 0, 4, 140, 2, 27, 5, '', 0, 0, 78, 1);
insert into MealsSetupDB values (952, 'Crème brûlée', 330, 24, 14, 30, 180, 0, 90, 40, 32, 4.25, '', 0, 0, 78, 1);
""")
# Upper body: day 1 plan and actual; chest's sets 1-5 and set 6 differ;
# every set has its own numbers.
reps = ",".join(str(i + 1) for i in range(30))
weights = ",".join("901" if i % 2 == 0 else "902" for i in range(30))
rest = ",".join(str(i % 4) for i in range(30))
intensity = ",".join(str(i % 11) for i in range(30))
for category, note in ((0, 'Plan, "hard"'), (1, "Done\nwell")):
    db.execute("insert into DailyUpperBodyDB values (1, '2026-01-05', '06:00:00', '06:46:00', '901,901,0,0,0',"
               " '903,0,0,0,0', ?, ?, ?, ?, ?, ?, 0, 78, 1)", (reps, weights, rest, intensity, category, note))
# Lower body: day 3, four body parts, a short reps list (missing items are 0)
# written by the handheld side.
db.execute("insert into DailyLowerBodyDB values (3, '2026-01-07', '07:00:00', '07:42:00', '907,0,0,0', '907,0,0,0',"
           " '12,10', ?, ?, ?, 0, '', 0, 78, 1)",
           (",".join(["902"] * 24), ",".join(["1"] * 24), ",".join(["6"] * 24)))
# Aerobics: three minutes, and four minutes with two intensities stored.
db.execute("insert into DailyAerobicsDB values ('2026-01-06', 2, '06:00:00', '06:03:00', 3, 905, '5,7,9,', 'Easy',"
           " 0, 0, 78, 1)")
db.execute("insert into DailyAerobicsDB values ('2026-01-06', 2, '18:00:00', '18:04:00', 4, 905, '5,6,', '-5 kg', 1,"
           " 0, 78, 1)")
# Meals: regular interval 1 holds a list (MealExtDB id 1*1024 + 1*4 + 0*2 + 0);
# supplement 2 is an older single-item reference.
meal_columns = ["MealRef1", "MealTime1", "MealFlag1", "MealRef2", "MealTime2", "MealFlag2", "MealRef3", "MealTime3",
                "MealFlag3", "MealRef4", "MealTime4", "MealFlag4", "MealRef5", "MealTime5", "MealFlag5", "MealRef6",
                "MealTime6", "MealFlag6", "SuppRef1", "SuppTime1", "SuppFlag1", "SuppRef2", "SuppTime2", "SuppFlag2",
                "SuppRef3", "SuppTime3", "SuppFlag3", "SuppRef4", "SuppTime4", "SuppFlag4", "SuppRef5", "SuppTime5",
                "SuppFlag5", "SuppRef6", "SuppTime6", "SuppFlag6"]
values = []
for n in range(12):
    values += [0, f"{8 + n % 6 * 2:02d}:00:00", 0]
values[0] = -1
values[1] = "07:15:00"
values[21] = 952
values[22] = "10:30:00"
db.execute(f"insert into DailyMealsDB (day, date, Water, {', '.join(meal_columns)}, category, Note, HandheldUID,"
           f" Attribute, UserID) values (1, '2026-01-05', 6, {', '.join('?' * len(values))}, 0, 'Meal, note', 0, 78, 1)",
           values)
db.execute("insert into MealExtDB values (1028, '951,952,951,', NULL, NULL, NULL, NULL, NULL, 0, 78)")
# Measurements: Zoë in centimetres and kilograms with an extension row; Anna
# in inches and pounds without one (no height: no body mass index).
db.execute("insert into MeasurementDB values ('2026-01-10', 20.5, 20.25, 12.5, 12.75, 14, 14.5, 40, 32, 15.5, 38, 176,"
           " 20, 'Before, \"after\"' || char(13) || char(10) || 'Ünïcode', 0, 'N', 2, 2)")
db.execute("insert into MeasExtDB values (2, 70, 30, 11, 7, 0, 0, 0, 'N')")
db.execute("insert into MeasurementDB values ('2026-01-03', 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 150.5, 10, ' ', 0, 'N', 4, 1)")
db.execute("insert into IrrMeasDB values (2, 1, '2026-01-04', 120, 80, 62.5, 5.5, 190, 0, 0, 1.25, 'Calm, rested', 0,"
           " 'N')")
db.execute("insert into SleepDB values (2, 1, '2026-01-04', '23:05:00', '06:35:00', 7.5, 3, 0, 0, 'Woke up \"twice\"',"
           " 0, 'N')")
db.execute("insert into SleepDB values (4, 1, '2026-01-05', '22:00:00', '06:00:00', 8, 9, 0, 0, ' ', 0, 'N')")
db.commit()
with open(f"{tmp}/registry", "a", encoding="utf-8") as f:
    f.write('\n[Software\\Microsoft\\Windows\\CurrentVersion\\ZeltInfo\\2]\n"munit1"=dword:00000001\n'
            '"munit2"=dword:00000001\n')

out = f"{tmp}/out"
run = export(out)
equal(sorted(os.listdir(out)), sorted(DOCUMENTED), "the files written against docs/csv-export.md")
equal(run.returncode, 0, "export status (" + run.stderr + ")")
check("users.csv: 3 rows" in run.stdout, "the export says what it wrote: " + run.stdout)

# Users: names and goals as stored; the Windows-1252 byte made valid UTF-8.
_, users = read_file(out, "users.csv")
equal([u["Name"] for u in users], [ANNA, ZOE, "José"], "user names")
equal(users[0]["Goal"], GOAL, "Anna's goal")
equal((users[0]["Birth date"], users[0]["Form of address"]), ("1990-04-12", "Ms"), "Anna's birth date and address")
equal((users[1]["Length unit"], users[1]["Weight unit"]), ("cm", "kg"), "Zoë's units")
# A text a spreadsheet would run as a formula is kept as text.
equal(users[2]["Goal"], "'=1+2", "a goal beginning with =")
equal((users[0]["Length unit"], users[0]["Weight unit"]), ("in", "lb"), "Anna's units")

# Workouts: one row per set, both logs in programme-day order.
_, sets = read_file(out, "workouts.csv")
equal(len(sets), 2 * 30 + 24, "workout rows")
equal([(s["Programme day"], s["Plan or actual"], s["Workout"]) for s in sets[::30]][:3],
      [("1", "Plan", "Upper body"), ("1", "Actual", "Upper body"), ("3", "Plan", "Lower body")], "workout days")
weight_of = {"901": "37.5", "902": "102.25"}
for i in range(30):
    s = sets[i]
    part, number = divmod(i, 6)
    wanted = {"User": ANNA, "Date": "2026-01-05", "Start": "06:00", "End": "06:46",
              "Body part": ["Chest", "Shoulders", "Back", "Triceps", "Biceps"][part], "Set": str(number + 1),
              "Repetitions": str(i + 1), "Weight (lb)": weight_of[weights.split(",")[i]], "Rest (min)": str(i % 4),
              "Intensity": str(i % 11), "Note": 'Plan, "hard"'}
    equal({k: s[k] for k in wanted}, wanted, f"upper-body plan set {i + 1}")
equal([sets[i]["Exercise"] for i in range(6)], ["Bench press, flat"] * 5 + ['Fly "cable"'], "chest exercises")
equal([sets[i]["Exercise"] for i in range(6, 12)], ["Bench press, flat"] * 5 + [""], "shoulder exercises")
equal(sets[30]["Note"], "Done\nwell", "the actual's note")
lower = sets[60:]
equal([s["Body part"] for s in lower[::6]], ["Quadriceps", "Hamstrings", "Calves", "Abdominals"], "lower body parts")
equal([s["Repetitions"] for s in lower[:3]], ["12", "10", "0"], "a short list's missing items")
equal({(s["Exercise"], s["Weight (lb)"], s["Intensity"]) for s in lower[:6]}, {("Squat", "102.25", "6")}, "squats")

# Aerobics: one row per minute; minutes the list does not hold stay blank.
_, minutes = read_file(out, "aerobics.csv")
equal([(m["Plan or actual"], m["Minute"], m["Intensity"]) for m in minutes],
      [("Plan", "1", "5"), ("Plan", "2", "7"), ("Plan", "3", "9"),
       ("Actual", "1", "5"), ("Actual", "2", "6"), ("Actual", "3", ""), ("Actual", "4", "")], "aerobics minutes")
equal((minutes[0]["Exercise"], minutes[0]["Start"], minutes[0]["End"], minutes[0]["Note"]),
      ("Bike\nstationary", "06:00", "06:03", "Easy"), "aerobics day")
equal(minutes[3]["Note"], "'-5 kg", "a note beginning with -")

# Meals: one row per item, with the food's nutrients.
_, items = read_file(out, "meals.csv")
equal([(i["Meal or supplement"], i["Interval"], i["Time"], i["Food"]) for i in items],
      [("Meal", "1", "07:15", 'Porridge, oats "fine"'), ("Meal", "1", "07:15", "Crème brûlée"),
       ("Meal", "1", "07:15", 'Porridge, oats "fine"'), ("Supplement", "2", "10:30", "Crème brûlée")], "meal items")
equal([items[0][k] for k in ("Calories (kcal)", "Total fat (g)", "Saturated fat (g)", "Potassium (mg)",
                             "Total carbohydrates (g)", "Protein (g)")], ["150.5", "3", "0.5", "140", "27", "5"],
      "porridge nutrients")
equal((items[1]["Protein (g)"], items[1]["Cholesterol (mg)"], items[0]["Water"], items[0]["Note"]),
      ("4.25", "180", "6", "Meal, note"), "crème brûlée and the day")

# Measurements in each user's units, with the derived figures.
_, measures = read_file(out, "measurements.csv")
equal([m["User"] for m in measures], [ANNA, ZOE], "measurement users")
anna, zoe = measures


def f2(x):
    return f"{x:.2f}"


inch, pound = 2.54, 0.453592
lengths = [20.5, 20.25, 12.5, 12.75, 14, 14.5, 40, 32, 15.5, 38]
names = ["Left thigh", "Right thigh", "Left arm", "Right arm", "Left calf", "Right calf", "Chest", "Waist", "Neck",
         "Hips"]
equal([zoe[n] for n in names], [f2(v * inch) for v in lengths], "Zoë's lengths in centimetres")
equal([zoe[n] for n in ("Abdominals", "Forearm", "Wrist", "Height")], [f2(v * inch) for v in (30, 11, 7, 70)],
      "Zoë's extension in centimetres")
bmi = 176 / (70 * 70) * 703  # 25.25...: the program rounds the tenths, 25.3
equal({k: zoe[k] for k in ("Length unit", "Weight unit", "Weight", "Body fat (%)", "Lean mass", "Fat mass",
                           "Waist-to-hip ratio", "Body mass index")},
      {"Length unit": "cm", "Weight unit": "kg", "Weight": f2(176 * pound), "Body fat (%)": "20.00",
       "Lean mass": f2((176 - 176 * 20 * 0.01) * pound), "Fat mass": f2(20 * 176 * 0.01 * pound),
       "Waist-to-hip ratio": f"{32 / 38:.3f}", "Body mass index": f"{int(bmi) + round((bmi - int(bmi)) * 10) / 10:.1f}"},
      "Zoë's figures")
equal(zoe["Note"], 'Before, "after"\r\nÜnïcode', "Zoë's note")
equal({k: anna[k] for k in ("Date", "Left thigh", "Hips", "Weight", "Lean mass", "Height", "Body mass index",
                            "Waist-to-hip ratio", "Note")},
      {"Date": "2026-01-03", "Left thigh": "1.00", "Hips": "0.00", "Weight": "150.50", "Lean mass": f2(150.5 - 15.05),
       "Height": "", "Body mass index": "", "Waist-to-hip ratio": "", "Note": ""}, "Anna's measurement")

_, vitals = read_file(out, "vital_signs.csv")
equal([list(v.values())[1:] for v in vitals],
      [["2026-01-04", "120", "80", "62.5", "5.5", "190", "0", "0", "1.25", "Calm, rested"]], "vital signs")
_, nights = read_file(out, "sleep.csv")
equal([list(n.values())[1:] for n in nights],
      [["2026-01-04", "23:05", "06:35", "7.5", "In-Sufficient", 'Woke up "twice"'],
       ["2026-01-05", "22:00", "06:00", "8", "Not Known", ""]], "sleep")

# One user: only that user's rows.
one = export(f"{tmp}/one", "--user", "2")
equal(one.returncode, 0, "export of user 2 (" + one.stderr + ")")
for name in ("users.csv", "workouts.csv", "meals.csv", "measurements.csv", "sleep.csv"):
    _, rows = read_file(f"{tmp}/one", name)
    key = "Name" if name == "users.csv" else "User"
    equal({r[key] for r in rows}, {ZOE} if name in ("users.csv", "measurements.csv") else set(), f"{name} of user 2")

# Refusals: nothing under the final names changes.
before = {n: open(f"{out}/{n}", "rb").read() for n in os.listdir(out)}
db.execute("update UserDB set UserName = 'Changed' where ID = 1")
db.commit()
for args, status, words in (((out, "--user", "9"), 2, "no user"), ((out, "--user", "x"), 2, "--user"),
                            ((f"{out}/users.csv/inside",), 1, "could not be exported")):
    refused = export(*args)
    equal(refused.returncode, status, f"status of {args}")
    check(words in refused.stderr, f"{args}: the message {refused.stderr!r} does not say {words!r}")
equal({n: open(f"{out}/{n}", "rb").read() for n in os.listdir(out)}, before, "files after the refusals")

# A second export replaces every file whole and leaves no temporary behind.
again = export(out)
equal(again.returncode, 0, "second export")
equal(sorted(os.listdir(out)), sorted(before), "files after the second export")
equal(read_file(out, "users.csv")[1][0]["Name"], "Changed", "the replaced users file")

# On a database server the same data gives the same files, byte for byte
# (the server run of the tests, through scripts/with-postgres.sh).
SERVER = os.environ.get("VEXLO_TEST_PG")
if os.environ.get("VEXLO_TEST_ON_SERVER") == "1" and not SERVER:
    FAILURES.append("the server run needs VEXLO_TEST_PG (run it through scripts/with-postgres.sh)")
if SERVER:
    # A server holds valid UTF-8 only: the Windows-1252 name as the export writes it.
    db.execute("update UserDB set UserName = 'José' where ID = 3")
    db.commit()
    db.close()  # its log is written back into the file, which is moved below
    database = f"vexlo_csv_{os.getpid()}"
    admin = os.environ["VEXLO_TEST_PG_ADMIN"]

    def psql(statement):
        return subprocess.run(["psql", "-q", "-X", "-v", "ON_ERROR_STOP=1", admin, "-c", statement],
                              capture_output=True, text=True, timeout=60)

    equal(psql(f"CREATE DATABASE {database}").returncode, 0, "a database of its own on the server")
    atexit.register(psql, f"DROP DATABASE IF EXISTS {database} WITH (FORCE)")
    server = ";".join(part for part in SERVER.split(";") if part and not part.lower().startswith("database="))
    server += f";Database={database}"
    copied = subprocess.run([PROGRAM, "--copy-data", f"{tmp}/work/res/KorvaneDB.mdb", server], env=ENV, cwd=tmp,
                            capture_output=True, text=True, timeout=120)
    equal(copied.returncode, 0, "the working database copied onto the server: " + copied.stderr)
    for args in ((), ("--user", "2")):
        local, remote = f"{tmp}/local{len(args)}", f"{tmp}/server{len(args)}"
        on_file = export(local, *args)
        # The server's export neither needs nor makes the working folder's database.
        working = f"{tmp}/work/res/KorvaneDB.mdb"
        os.rename(working, f"{tmp}/aside.mdb")
        on_server = subprocess.run([PROGRAM, "--data-source", server, "--export-csv", remote, *args], env=ENV,
                                   cwd=tmp, capture_output=True, text=True, timeout=60)
        check(not os.path.exists(working), f"the export {args} from the server made a working database")
        os.replace(f"{tmp}/aside.mdb", working)
        equal(on_server.returncode, 0, f"export {args} from the server: " + on_server.stderr)
        equal(on_server.stdout.replace(remote, local), on_file.stdout, f"what the export {args} says")
        for name in sorted(DOCUMENTED):
            with open(f"{local}/{name}", "rb") as a, open(f"{remote}/{name}", "rb") as b:
                check(a.read() == b.read(), f"{name} {args} from the server differs from the working database's")

db.close()
for failure in FAILURES:
    print("FAIL:", failure)
sys.exit(1 if FAILURES else 0)
