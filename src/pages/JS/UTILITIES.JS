// The utility calculator (UTILITIES.HTM, shown in the Utility dialog): body
// mass index, target heart rate, waist-to-hip ratio and body fat by the YMCA
// or US Army method. The figures come from BODYFAT.JS, shared with the
// measurement page; the field checks from VALIDATIONS.JS. Nothing is stored.
(function (global) {
  'use strict';

  var doc = global.document;

  var AGE_RANGE_ALERT = 'Please enter an age between 12 and 90.';
  var LETTERS_ALERT = 'Please do not include letters.';

  // Methods of "fatmethod" and genders of the "Gender" radio buttons.
  var YMCA = 0;
  var MALE = 0;

  // The inputs of the body-fat calculator, each in a row "row_" + name; the
  // height row holds the feet and inch lists.
  var BFP_ROWS = ['bfpweight', 'bfpwaist', 'bfpabs', 'bfpforearm', 'bfpneck', 'bfpwrist', 'bfphips', 'bfpheight'];

  function field(name) {
    var named = doc.getElementsByName(name);
    return (named && named.length ? named[0] : null) || doc.getElementById(name);
  }

  function number_of(name) {
    var el = field(name);
    return el ? parseFloat(el.value) : NaN;
  }

  function show(name, text) {
    var el = field(name);
    if (el) el.textContent = text;
  }

  // A number rounded to two decimals as its shortest text (17.950000000000003
  // -> "17.95", 0.75 -> "0.75", 16 -> "16"); "0" when not a finite number.
  function round2_text(value) {
    var v = Number(value);
    if (!isFinite(v)) return '0';
    var rounded = Math.round(Number((v * 100).toFixed(6))) / 100;
    return String(rounded === 0 ? 0 : rounded);
  }

  // ------------------------------------------------------ body mass index

  function compute_bmi() {
    var height = number_of('htf') * 12 + number_of('hti');
    show('bmi', cal_bmi(number_of('bmiweight'), height));
  }

  // ---------------------------------------------------- target heart rate

  // The training range of an age as typed: { text: "108 to 153" }, or
  // { alert: the text to show } when the age cannot be used.
  function target_heart_rate(ageText) {
    var typed = ageText === null || ageText === undefined ? '' : String(ageText);
    if (typed === '') return { alert: AGE_RANGE_ALERT };
    var age = Number(typed);
    if (isNaN(age)) return { alert: LETTERS_ALERT };
    if (age < 12 || age > 90) return { alert: AGE_RANGE_ALERT };
    var reserve = 220 - age;
    return { text: Math.floor(reserve * 0.60) + ' to ' + Math.floor(reserve * 0.85) };
  }

  function compute_target_heart_rate() {
    var age = field('Age');
    var result = target_heart_rate(age ? age.value : '');
    if (result.alert) global.alert(result.alert);
    else show('hrratio', result.text);
  }

  // ---------------------------------------------------- waist to hip ratio

  // Waist and hips read as whole numbers; the ratio rounded to two decimals.
  function waist_to_hip_ratio(waistText, hipsText) {
    return round2_text(parseInt(waistText, 10) / parseInt(hipsText, 10));
  }

  function compute_waist_to_hip() {
    var waist = field('whwaist'), hips = field('hip');
    show('whratio', waist_to_hip_ratio(waist ? waist.value : '', hips ? hips.value : ''));
  }

  // -------------------------------------------------------------- body fat

  function fat_method() {
    var method = field('fatmethod');
    return method && parseInt(method.value, 10) === 1 ? 1 : YMCA;
  }

  function gender_code() {
    return parseInt(getRadioValue('Gender'), 10) === 1 ? 1 : MALE;
  }

  // The inputs a method needs: YMCA waist and weight; US Army for a man
  // abdominals, height and neck; for a woman weight, wrist, forearm, neck,
  // height and hips.
  function bfp_inputs_needed(method, gender) {
    if (method === YMCA) return ['bfpwaist', 'bfpweight'];
    if (gender === MALE) return ['bfpabs', 'bfpheight', 'bfpneck'];
    return ['bfpweight', 'bfpwrist', 'bfpforearm', 'bfpneck', 'bfpheight', 'bfphips'];
  }

  // Shows only the inputs the chosen method and gender need.
  function set_bfp_controls() {
    var needed = bfp_inputs_needed(fat_method(), gender_code());
    BFP_ROWS.forEach(function (name) {
      var row = doc.getElementById('row_' + name);
      if (row) row.style.display = needed.indexOf(name) >= 0 ? '' : 'none';
    });
  }

  // Body fat in percent of the entered inches and pounds, rounded to two
  // decimals and followed by " %"; a figure that cannot be computed is 0.
  function body_fat_text(method, gender, m) {
    var fat = method === YMCA ? ymca_body_fat_exact(gender, m.waist, m.weight) : us_army_body_fat(gender, m);
    return round2_text(isFinite(fat) ? fat : 0) + ' %';
  }

  function compute_body_fat() {
    show('bfp', body_fat_text(fat_method(), gender_code(), {
      weight: number_of('bfpweight'), waist: number_of('bfpwaist'), abdominals: number_of('bfpabs'),
      forearm: number_of('bfpforearm'), neck: number_of('bfpneck'), wrist: number_of('bfpwrist'),
      hips: number_of('bfphips'),
      height: number_of('bfpheight_feet_part') * 12 + number_of('bfpheight_inch_part'),
    }));
  }

  var exported = {
    round2_text: round2_text, compute_bmi: compute_bmi, target_heart_rate: target_heart_rate,
    compute_target_heart_rate: compute_target_heart_rate, waist_to_hip_ratio: waist_to_hip_ratio,
    compute_waist_to_hip: compute_waist_to_hip, bfp_inputs_needed: bfp_inputs_needed,
    set_bfp_controls: set_bfp_controls, body_fat_text: body_fat_text, compute_body_fat: compute_body_fat,
  };
  Object.keys(exported).forEach(function (name) { global[name] = exported[name]; });
})(this);
