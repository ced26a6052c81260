// Body figures shared by the measurement page and the utility calculator:
// body mass index, the YMCA and US Army body-fat methods with the US Army
// factor tables, lean and fat pounds, and the number texts they are shown in.
// Every function takes plain numbers (inches, pounds) and touches no page.
(function (global) {
  'use strict';

  // ------------------------------------------------------------ number texts

  // The shortest text of a number cut (not rounded) after `places` decimals:
  // 7 -> "7", 6.5 -> "6.5", 23.756 -> "23.75" with 2. Float noise below the
  // ninth decimal is ignored first, so 17.950000000000003 reads 17.95 and
  // 0.29999999999 reads 0.3. Not a finite number gives "0".
  function cut_decimals(value, places) {
    var v = Number(value);
    if (!isFinite(v)) return '0';
    var s = Number(v.toFixed(9)).toFixed(9);
    var point = s.indexOf('.');
    if (point >= 0) {
      s = places > 0 ? s.substring(0, point + 1 + places) : s.substring(0, point);
      if (s.indexOf('.') >= 0) s = s.replace(/0+$/, '').replace(/\.$/, '');
    }
    if (s === '-0' || s === '') s = '0';
    return s;
  }

  // The text of a figure: cut after three decimals, "0" when negative or not
  // a finite number.
  function figure_text(value) {
    var v = Number(value);
    if (!isFinite(v) || v < 0) return '0';
    return cut_decimals(v, 3);
  }

  // ------------------------------------------------------------------- BMI

  // Body mass index of w pounds at h inches as its text: the integer part, a
  // point and one rounded decimal (24.96 -> "25.0"); "0" when it cannot be
  // computed (no height).
  function cal_bmi(w, h) {
    var b = Number(w) / (Number(h) * Number(h)) * 703;
    if (!isFinite(b)) return '0';
    var whole = Math.floor(b);
    var d = Math.round((b - whole) * 10);
    if (d === 10) {
      whole += 1;
      d = 0;
    }
    return String(whole) + '.' + String(d);
  }

  // Waist-to-hip ratio cut after two decimals; "0" when it cannot be computed.
  function waist_to_hip_text(waist, hips) {
    var ratio = Number(waist) / Number(hips);
    if (!isFinite(ratio)) return '0';
    return cut_decimals(ratio, 2);
  }

  // ------------------------------------------------------------------ YMCA

  // YMCA body fat in percent, unrounded (gender 0 male, any other female;
  // waist in inches, w in pounds); not finite without a weight.
  function ymca_body_fat_exact(gender, waist, w) {
    var base = Number(gender) === 0 ? -98.42 : -76.76;
    return ((base + 4.15 * Number(waist) - 0.082 * Number(w)) / Number(w)) * 100;
  }

  // The same rounded to a whole number, as the measurement page keeps it.
  function ymca_body_fat(gender, waist, w) {
    return Math.round(ymca_body_fat_exact(gender, waist, w));
  }

  // --------------------------------------------------------- US Army tables

  function round2(v) {
    return Math.round(v * 100) / 100;
  }

  // A quarter-inch table: rows from `start`, four columns a row; entries
  // follow `law`, except the first and last rows, which are given.
  function quarterTable(start, rows, law, first, last) {
    var table = [];
    for (var r = 0; r < rows; r++) {
      var row = [];
      for (var c = 0; c < 4; c++) row.push(round2(law(start + r + c * 0.25)));
      table.push(row);
    }
    table[0] = first.slice();
    table[rows - 1] = last.slice();
    return { start: start, rows: table };
  }

  function log10(v) {
    return Math.log(v) / Math.LN10;
  }

  var ABD_NECK = quarterTable(5, 36, function (x) { return 76.462 * log10(x); },
                              [53.44, 55.06, 56.61, 58.09], [122.50, 122.70, 122.91, 123.11]);
  var MALE_HEIGHT = quarterTable(60, 25, function (h) { return 68.668 * log10(h) - 46.874; },
                                 [75.23, 75.35, 75.48, 75.60], [85.26, 85.35, 85.44, 85.53]);
  var FEMALE_HEIGHT = quarterTable(55, 30, function (h) { return 1.30856 * h; },
                                   [71.97, 72.30, 72.62, 72.95], [109.92, 110.24, 110.57, 110.90]);
  var HIP = quarterTable(30, 24, function (v) { return 0.43949 * v; },
                         [13.19, 13.30, 13.41, 13.52], [23.30, 23.41, 23.52, 23.63]);
  var FOREARM = quarterTable(5, 11, function (v) { return 3.99681 * v; },
                             [19.98, 20.98, 21.98, 22.98], [59.95, 60.95, 61.95, 62.95]);
  var NECK = quarterTable(5, 11, function (v) { return 1.35409 * v; },
                          [6.77, 7.11, 7.45, 7.79], [20.31, 20.65, 20.99, 21.33]);
  var WRIST = quarterTable(5, 11, function (v) { return 0.50891 * v; },
                           [2.54, 2.67, 2.80, 2.93], [7.63, 7.76, 7.89, 8.01]);

  // Female weight factor for 90 ... 279 pounds, one value a pound.
  var WEIGHT = (function () {
    var values = [];
    for (var p = 90; p <= 279; p++) values.push(round2(105.399 * log10(p) - 71.910));
    values[0] = 134.08; values[1] = 134.58; values[2] = 135.08;
    values[187] = 185.53; values[188] = 185.70; values[189] = 185.86;
    return values;
  })();

  // A lookup in a quarter-inch table: row = integer part of (value - start),
  // column = integer part of (fraction of value / 0.25). null outside the table
  // (and for a value that is not a number).
  function quarterLookup(table, value) {
    var v = Number(value);
    if (!isFinite(v)) return null;
    var row = Math.floor(v - table.start);
    var col = Math.floor((v - Math.floor(v)) / 0.25);
    if (row < 0 || row >= table.rows.length || col < 0 || col > 3) return null;
    return table.rows[row][col];
  }

  function AbdNeckFactor(x) { return quarterLookup(ABD_NECK, x); }
  function MaleHeightFactor(h) { return quarterLookup(MALE_HEIGHT, h); }
  function FemaleHeightFactor(h) { return quarterLookup(FEMALE_HEIGHT, h); }
  function HipFactor(v) { return quarterLookup(HIP, v); }
  function ForearmFactor(v) { return quarterLookup(FOREARM, v); }
  function NeckFactor(v) { return quarterLookup(NECK, v); }
  function WristFactor(v) { return quarterLookup(WRIST, v); }

  function WeightFactor(w) {
    var v = Number(w);
    if (!isFinite(v)) return null;
    var index = Math.floor(v - 90);
    if (index < 0 || index >= WEIGHT.length) return null;
    return WEIGHT[index];
  }

  function between(v, low, high) {
    return isFinite(v) && v >= low && v <= high;
  }

  // The US Army method's bounds on the converted values.
  function IsValidInput(gender, m) {
    if (Number(gender) === 0) return between(m.height, 60, 84);
    return between(m.weight, 90, 270) && between(m.height, 55, 84) && between(m.hips, 30, 53) &&
           between(m.forearm, 5, 15) && between(m.neck, 5, 15) && between(m.wrist, 5, 15);
  }

  // US Army body fat in percent from lengths in inches and the weight in
  // pounds: { height, weight, hips, abdominals, neck, forearm, wrist }. 0 when
  // a bound is not met or a factor is outside its table.
  function us_army_body_fat(gender, m) {
    if (!IsValidInput(gender, m)) return 0;
    if (Number(gender) === 0) {
      var x = Number(m.abdominals) - Number(m.neck);
      if (!(x >= 5 && x <= 40)) return 0;
      var abdNeck = AbdNeckFactor(x), height = MaleHeightFactor(m.height);
      if (abdNeck === null || height === null) return 0;
      return abdNeck - height;
    }
    var factors = [WeightFactor(m.weight), HipFactor(m.hips), FemaleHeightFactor(m.height),
                   ForearmFactor(m.forearm), NeckFactor(m.neck), WristFactor(m.wrist)];
    for (var i = 0; i < factors.length; i++) {
      if (factors[i] === null) return 0;
    }
    return (factors[0] + factors[1]) - (factors[2] + factors[3] + factors[4] + factors[5]);
  }

  // ------------------------------------------------------ lean and fat mass

  // Fat and lean pounds of w pounds at fat percent, as their texts.
  function lean_fat_texts(fat, w) {
    var fatPounds = Number(fat) * Number(w) / 100;
    return { fat: figure_text(fatPounds), lean: figure_text(Number(w) - fatPounds) };
  }

  var exported = {
    cut_decimals: cut_decimals, figure_text: figure_text, cal_bmi: cal_bmi,
    waist_to_hip_text: waist_to_hip_text, ymca_body_fat: ymca_body_fat, ymca_body_fat_exact: ymca_body_fat_exact,
    AbdNeckFactor: AbdNeckFactor, MaleHeightFactor: MaleHeightFactor,
    FemaleHeightFactor: FemaleHeightFactor, HipFactor: HipFactor, ForearmFactor: ForearmFactor,
    NeckFactor: NeckFactor, WristFactor: WristFactor, WeightFactor: WeightFactor,
    IsValidInput: IsValidInput, us_army_body_fat: us_army_body_fat, lean_fat_texts: lean_fat_texts,
  };
  Object.keys(exported).forEach(function (name) { global[name] = exported[name]; });
})(this);
