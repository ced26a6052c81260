#!/usr/bin/env python3
"""Writes the two weight-workout log pages (DAILYEXEC1.HTM, DAILYEXEC2.HTM).

They share their whole layout and differ only in the form id, heading, body
parts, script names and a few reset values, so both come from one template.
Run it again after changing the layout; the generated pages are committed.
"""
import pathlib

PAGES = pathlib.Path(__file__).resolve().parents[2] / "src" / "pages"

# Reset values of the set fields, sets 1..6: repetitions, rest, intensity
# after a non-digit entry, intensity after an entry over the limit.
UPPER_RESETS = {
    "reps": [12, 10, 8, 6, 12, 12],
    "rest": [1, 1, 1, 1, 0, 2],
    "intensity_nondigit": [8, 6, 7, 3, 8, 10],
    "intensity_over": [5, 6, 7, 8, 9, 10],
}

LOGS = [
    {
        "file": "DAILYEXEC1.HTM",
        "form": "DailyExec1Sheet",
        "title": "Daily Upper Body Exercise",
        "heading": "Upper Body Sheet",
        "comment": "The upper-body workout log: plan and actual of every upper-body day,\n"
                   "     five body parts with two exercises and six sets each.",
        "parts": ["Chest", "Shoulders", "Back", "Triceps", "Biceps"],
        "kind": "UB",
        "save": "before_saving_dailyexec1()",
        "day_options": "<script>write_UB_day_options()</script>",
        "status_id": "",
        "resets": UPPER_RESETS,
    },
    {
        "file": "DAILYEXEC2.HTM",
        "form": "DailyExec2Sheet",
        "title": "Daily Lower Body Exercise",
        "heading": "Lower Body Sheet",
        "comment": "The lower-body workout log: plan and actual of every lower-body day,\n"
                   "     four body parts with two exercises and six sets each.",
        "parts": ["Quadriceps", "Hamstrings", "Calves", "Abdominals"],
        "kind": "LB",
        "save": "before_saving_dailyexec2()",
        "day_options": "",
        "status_id": ' id="status"',
        "resets": dict(UPPER_RESETS, intensity_nondigit=[8] + UPPER_RESETS["intensity_nondigit"][1:],
                       intensity_over=[8] + UPPER_RESETS["intensity_over"][1:]),
    },
]

LIMITS = {"reps": 20, "rest": 30, "intensity": 10}


def set_rows(log):
    rows = []
    r = log["resets"]
    for s in range(1, 7):
        high = ' class="highPoint"' if s >= 5 else ""
        exercise = ""
        if s == 1:
            exercise = ('<td rowspan="5" class="exerciseCell"><select name="set1to5" id="set1to5" '
                        'onchange="changes_made()"></select></td>')
        elif s == 6:
            exercise = ('<td class="exerciseCell"><select name="set6" id="set6" '
                        'onchange="changes_made()"></select></td>')
        i = s - 1
        rows.append(f"""      <tr{high}>
        <th>Set {s}</th>
        {exercise}
        <td><select name="weight{s}" id="weight{s}" onchange="changes_made()"></select></td>
        <td><input type="text" name="reps{s}" id="reps{s}" maxlength="2" size="3" value="{r['reps'][i]}" onchange="check_set_field(this, {LIMITS['reps']}, {r['reps'][i]}, {r['reps'][i]}, true)"></td>
        <td><input type="text" name="rest{s}" id="rest{s}" maxlength="2" size="3" value="{r['rest'][i]}" onchange="check_set_field(this, {LIMITS['rest']}, {r['rest'][i]}, {r['rest'][i]}, false)"></td>
        <td><input type="text" name="intensity{s}" id="intensity{s}" maxlength="2" size="3" value="{r['intensity_over'][i]}" onchange="check_set_field(this, {LIMITS['intensity']}, {r['intensity_nondigit'][i]}, {r['intensity_over'][i]}, true)"></td>
      </tr>""")
    return "\n".join(rows)


def time_selects(prefix, label):
    return f"""      <span class="pair timeFields"><label for="{prefix}_hours">{label}</label>
        <select name="{prefix}_hours" id="{prefix}_hours" onchange="weight_time_changed()"><script>write_number_options(1, 12)</script></select> :
        <select name="{prefix}_minutes" id="{prefix}_minutes" onchange="weight_time_changed()"><script>write_number_options(0, 59)</script></select>
        <select name="{prefix}_amorpm" id="{prefix}_amorpm" onchange="weight_time_changed()"><option value="AM">AM</option><option value="PM">PM</option></select>
      </span>"""


def header(log):
    return f"""    <div class="dayHeader">
      <span class="pair"><label for="AllUserCtrl">User</label><select name="AllUserCtrl" id="AllUserCtrl"></select></span>
      <span class="pair"><label for="category">Category</label><select name="category" id="category"><option value="Plan" selected>Plan</option><option value="Actual">Actual</option></select></span>
      <span class="pair"><label for="day">Day</label><select name="day" id="day">{log['day_options']}</select></span>
      <span class="pair"><label for="status">Status</label><select name="status"{log['status_id']}></select></span>
    </div>"""


def page(log):
    parts = "\n".join(f'            <option value="{i}"{" selected" if i == 0 else ""}>{name}</option>'
                      for i, name in enumerate(log["parts"]))
    kind = log["kind"]
    return f"""<!DOCTYPE html>
<!-- {log['comment']}
     The program (controller of the form {log['form']}) fills and reads every
     field; this file is written by tools/pages/make_weight_log_pages.py. -->
<html lang="en">
<head>
<meta charset="utf-8">
<title>{log['title']}</title>
<script src="res://Vexlo.exe/JS/validations.js"></script>
<script src="res://Vexlo.exe/JS/menulib.js"></script>
<script src="res://Vexlo.exe/JS/daylog.js"></script>
<link rel="stylesheet" type="text/css" href="res://Vexlo.exe/CSS/daylog.css">
</head>
<body onclick="ClearCurrentMenuOptions(); DisplayMenuOptions(ClickedMenuOptionsID(), true)"
      onbeforeunload="click_before_unload()"
      onload="set_{kind}_exercise_options(); change_{kind}_exercise_options(document.getElementsByName('bodypart')[0].value)">
<form name="{log['form']}" id="{log['form']}" onsubmit="return false">
<script>write_menu_bar(false)</script>

<div class="pageBody">
  <div class="buttonColumn">
    <input type="image" name="Save" src="res://Vexlo.exe/IMAGE/save.png" alt="Save" title="Save" class="mouseBeOffMe" onclick="{log['save']}">
    <input type="image" name="Cancel" src="res://Vexlo.exe/IMAGE/cancel.png" alt="Undo" title="Undo" class="mouseBeOffMe" onclick="reset_change()">
    <a href="res://Vexlo.exe/start.htm" id="go_start" title="Home"><img src="res://Vexlo.exe/IMAGE/lhome.jpg" alt="Home" class="mouseBeOffMe homeButton"></a>
  </div>

  <div class="pageContent dayLog">
    <h1 class="pageTitle">{log['heading']}</h1>
{header(log)}
    <div class="dayFields">
      <span class="pair"><label for="month">Date</label>
        <select name="month" id="month" onchange="changes_made(); set_days('month', 'cday', 'year', false)"><script>write_month_options()</script></select>
        <select name="cday" id="cday" onchange="changes_made()"><script>write_number_options(1, 31)</script></select>
        <select name="year" id="year" onchange="changes_made(); set_days('month', 'cday', 'year', false)"></select>
      </span>
{time_selects('start', 'Start')}
{time_selects('end', 'End')}
      <span class="pair"><label>Total minutes</label><span id="total_min" class="totalMinutes"></span></span>
    </div>

    <table class="fields setFields">
      <tr>
        <th><label for="bodypart">Body part</label></th>
        <td colspan="5">
          <select name="bodypart" id="bodypart" onchange="change_{kind}_exercise_options(this.value)">
{parts}
          </select>
        </td>
      </tr>
      <tr class="setHeadings">
        <th></th><th>Exercise</th><th>Weight (lb)</th><th>Reps</th><th>Rest (min)</th><th>Intensity</th>
      </tr>
{set_rows(log)}
    </table>

    <table class="fields noteFields">
      <tr>
        <th><label for="note">Note</label></th>
        <td><textarea name="note" id="note" rows="10" cols="54" oninput="changes_made()" onchange="changes_made()"></textarea></td>
      </tr>
    </table>
    <img class="rule" src="res://Vexlo.exe/IMAGE/line.png" alt="">
  </div>
</div>

<input type="button" name="fire_onload" id="fire_onload" class="hiddenRelays" onclick="set_{kind}_exercise_options(); change_{kind}_exercise_options(document.getElementsByName('bodypart')[0].value)">
<input type="button" name="fill_lists" id="fill_lists" class="hiddenRelays" onclick="fill_pick_lists()">
<input type="hidden" name="exercise_options" id="exercise_options" value="">
<input type="hidden" name="weight_options" id="weight_options" value="">
<input type="hidden" name="log_loaded" id="log_loaded" value="0">
<div class="hiddenRelays">
  <a href="res://Vexlo.exe/dailyexec1.htm" id="go_dailyexec1">Upper body</a>
  <a href="res://Vexlo.exe/dailyexec2.htm" id="go_dailyexec2">Lower body</a>
  <a href="res://Vexlo.exe/dailyaero.htm" id="go_dailyaero">Aerobics</a>
</div>
<script>write_hidden_relays()</script>
</form>
</body>
</html>
"""


for log in LOGS:
    (PAGES / log["file"]).write_text(page(log))
