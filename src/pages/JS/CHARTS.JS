// Bar graphs of the chart pages. The program writes every series into hidden
// inputs (gFirstField<i>, gSecondField<i>, gDates<i>, gScale<i>, gXLabel<i>,
// gYLabel<i>, gLegends<i>, gTitle<i>) as comma-separated texts and then blurs
// "ForBuildingGraph", whose blur handler runs BuildGraph().
//
// Two modes: 0 shows every series as a small graph in its own division; k > 0
// shows series k - 1 enlarged in "graphDIV" with dates, labels, legend and a
// scale. A click on a small graph enlarges it, a click on the enlarged graph
// goes back.
//
// Everything taken from the inputs goes into the page as text (textContent,
// title); no markup is built from data.
(function (global) {
  'use strict';

  var doc = global.document;
  var PREFIX = 'res://Vexlo.exe/';

  var SMALL = { width: 200, height: 200 };
  var LARGE = { width: 750, height: 500 };
  // Marks of the scale closer than this (pixels) cannot be read.
  var MIN_MARK_SPACING = 15;
  var SPACER_HEIGHT = 5;

  var SCALE_WARNING = 'Warning! Scale is too small! Please make\nthe scale larger or make the graph taller.';
  var TIP_SMALL = 'Click to view graph in detail mode';
  var TIP_LARGE = 'Click to view graph in small size mode';

  // The page's graphs: [{ id: division id, caption: text }], series i in
  // division i.
  var divisions = [];
  var mode = 0;
  var wired = {};

  // ------------------------------------------------------------ arithmetic

  // A text list split at every comma; an empty text is an empty list.
  function graph_list(textValue) {
    var s = textValue === null || textValue === undefined ? '' : String(textValue);
    return s === '' ? [] : s.split(',');
  }

  // The numbers of a text list; an entry that is not a number counts as 0.
  function graph_numbers(textValue) {
    return graph_list(textValue).map(function (entry) {
      var v = parseFloat(entry);
      return isFinite(v) ? v : 0;
    });
  }

  // top: the highest value, at least 0; bottom: the lowest, at most 0.
  function graph_bounds(rows) {
    var top = 0;
    var bottom = 0;
    rows.forEach(function (row) {
      row.forEach(function (v) {
        if (v > top) top = v;
        if (v < bottom) bottom = v;
      });
    });
    return { top: top, bottom: bottom };
  }

  // Pixels of a bar; 0 when every value is 0 (nothing to scale against).
  function graph_bar_height(value, height, top, bottom) {
    var span = top - bottom;
    if (!(span > 0)) return 0;
    return Math.floor(Math.abs(value) * height / span);
  }

  // Bar width for `count` values of all rows, `firstCount` of the first row;
  // at least one pixel so that every bar stays visible.
  function graph_bar_width(width, count, firstCount) {
    if (!(count > 0) || !(firstCount > 0)) return 0;
    return Math.max(1, Math.floor(width / count - 1 / firstCount));
  }

  function mean(values) {
    if (!values.length) return 0;
    var sum = 0;
    values.forEach(function (v) { sum += v; });
    return sum / values.length;
  }

  // The step of the scale: the mean of the first row (the mean of both rows'
  // means when there is a second row) over 5, moved to the nearest multiple
  // of 5 (a remainder above 2.5 goes up); 1 when that is not above 0.
  function graph_scale_step(first, second) {
    var m = second && second.length ? (mean(first) + mean(second)) / 2 : mean(first);
    var raw = m / 5;
    var base = Math.floor(raw / 5) * 5;
    var step = raw - base > 2.5 ? base + 5 : base;
    return step > 0 ? step : 1;
  }

  // The scale of a graph `height` pixels tall: null when every value is 0;
  // { warning } when marks would be closer than MIN_MARK_SPACING; otherwise
  // { spacing, labels } with the labels from the axis upwards.
  function graph_scale(height, top, bottom, step) {
    var span = top - bottom;
    if (!(span > 0) || !(step > 0)) return null;
    var spacing = Math.ceil(height / span * step);
    if (spacing < MIN_MARK_SPACING) return { warning: SCALE_WARNING };
    var n = Math.floor(height * top / span / spacing);
    var labels = [];
    for (var k = 0; k < n; k++) labels.push(step * k);
    while (!labels.length || labels[labels.length - 1] < top) labels.push(step * labels.length);
    return { spacing: spacing, labels: labels };
  }

  // A bar's tooltip: the legend (when known), ": ", the value and, when the
  // date is known, ", " and the date.
  function graph_tooltip(legend, value, date) {
    var tip = legend ? legend + ': ' + String(value) : String(value);
    return date ? tip + ', ' + date : tip;
  }

  // ------------------------------------------------------------ the page

  function field(name) {
    var named = doc.getElementsByName(name);
    if (named && named.length) return named[0];
    return doc.getElementById(name);
  }

  function valueOf(name) {
    var el = field(name);
    return el && el.value !== undefined && el.value !== null ? String(el.value) : '';
  }

  function make(tag, className, textValue) {
    var el = doc.createElement(tag);
    if (className) el.className = className;
    if (textValue !== undefined) el.textContent = textValue;
    return el;
  }

  // A blank between texts of neighbouring elements (dates, marks, legend
  // entries), so that the graph's text reads as separate words.
  function gap() {
    return doc.createTextNode(' ');
  }

  function clear(el) {
    if (!el) return;
    while (el.firstChild) el.removeChild(el.firstChild);
  }

  function readSeries(i) {
    return {
      first: graph_numbers(valueOf('gFirstField' + i)),
      second: graph_numbers(valueOf('gSecondField' + i)),
      dates: graph_list(valueOf('gDates' + i)),
      scale: valueOf('gScale' + i),
      xLabel: valueOf('gXLabel' + i),
      yLabel: valueOf('gYLabel' + i),
      legends: graph_list(valueOf('gLegends' + i)),
      title: valueOf('gTitle' + i),
    };
  }

  var SERIES_INPUTS = ['gFirstField', 'gSecondField', 'gDates', 'gScale', 'gXLabel', 'gYLabel', 'gLegends', 'gTitle'];

  // Registers the page's graphs and writes the hidden inputs of every series
  // where the calling script stands.
  function chart_setup(list) {
    divisions = list.slice();
    mode = 0;
    var holder = make('div', 'graphInputs');
    holder.style.display = 'none';
    for (var i = 0; i < divisions.length; i++) {
      SERIES_INPUTS.forEach(function (prefix) {
        var input = doc.createElement('input');
        input.setAttribute('type', 'hidden');
        input.setAttribute('name', prefix + i);
        input.setAttribute('id', prefix + i);
        input.setAttribute('value', '');
        holder.appendChild(input);
      });
    }
    var script = doc.currentScript;
    if (script && script.parentNode) script.parentNode.insertBefore(holder, script);
    else ((doc.forms && doc.forms[0]) || doc.body).appendChild(holder);
    return holder;
  }

  function setTip(textValue) {
    var tip = doc.getElementById('gTip');
    if (tip) tip.textContent = textValue;
  }

  // Clicks and pointer tips of a graph element, wired once per element.
  function wire(id, onClick, tip) {
    var el = doc.getElementById(id);
    if (!el || wired[id] === el) return;
    wired[id] = el;
    el.addEventListener('click', onClick);
    el.addEventListener('mouseover', function () { setTip(tip()); });
    el.addEventListener('mouseout', function () { setTip(''); });
  }

  function bar(value, height, width, colour, tooltip) {
    var el;
    if (height < 1) {
      el = make('div', 'gBar gSpacer');
      el.style.height = SPACER_HEIGHT + 'px';
    } else {
      el = make('div', 'gBar gBarC' + colour);
      el.style.height = height + 'px';
    }
    el.style.width = width + 'px';
    el.setAttribute('title', tooltip);
    return el;
  }

  // The bars of a series, date by date with the rows side by side, in a
  // table of two rows: above the axis and below it.
  function barTable(series, size, detailed) {
    var rows = [series.first];
    if (series.second.length) rows.push(series.second);
    var bounds = graph_bounds(rows);
    var span = bounds.top - bounds.bottom;
    var count = 0;
    rows.forEach(function (row) { count += row.length; });
    var width = graph_bar_width(size.width, count, series.first.length);
    var above = span > 0 ? Math.floor(size.height * bounds.top / span) : size.height;

    var table = make('table', 'barTable');
    table.setAttribute('cellspacing', '0');
    table.setAttribute('cellpadding', '0');
    var body = make('tbody');
    var up = make('tr', 'barsAbove');
    var down = make('tr', 'barsBelow');
    var dates = make('tr', 'barDates');
    if (detailed) dates.setAttribute('id', 'gDateRow');
    up.style.height = above + 'px';
    down.style.height = (size.height - above) + 'px';
    var length = 0;
    rows.forEach(function (row) { if (row.length > length) length = row.length; });
    for (var j = 0; j < length; j++) {
      var date = detailed ? (series.dates[j] || '') : '';
      var columns = 0;
      rows.forEach(function (row, r) {
        if (j >= row.length) return;
        var v = row[j];
        var legend = detailed ? (series.legends[r] || '') : '';
        var b = bar(v, graph_bar_height(v, size.height, bounds.top, bounds.bottom), width, r,
                    graph_tooltip(legend, v, date));
        var upper = make('td', 'barCell');
        var lower = make('td', 'barCell');
        if (v < 0 && span > 0) lower.appendChild(b);
        else upper.appendChild(b);
        up.appendChild(upper);
        down.appendChild(lower);
        columns++;
      });
      if (detailed && columns) {
        var cell = make('td', 'barDate', date);
        cell.setAttribute('colspan', String(columns));
        dates.appendChild(cell);
        dates.appendChild(gap());
      }
    }
    body.appendChild(up);
    body.appendChild(down);
    if (detailed) body.appendChild(dates);
    table.appendChild(body);
    table.style.width = size.width + 'px';
    return { table: table, bounds: bounds, above: above };
  }

  function magnifier(picture, tip) {
    var img = make('img', 'graphMagnifier');
    img.setAttribute('src', PREFIX + 'IMAGE/' + picture);
    img.setAttribute('alt', tip);
    img.setAttribute('title', tip);
    return img;
  }

  function drawSmall(i) {
    var target = doc.getElementById(divisions[i].id);
    if (!target) return;
    clear(target);
    var series = readSeries(i);
    var graph = make('div', 'smallGraph');
    graph.style.height = SMALL.height + 'px';
    graph.appendChild(barTable(series, SMALL, false).table);
    target.appendChild(graph);
    var caption = make('div', 'graphCaption', divisions[i].caption);
    caption.appendChild(magnifier('MAGPLUS.PNG', TIP_SMALL));
    target.appendChild(caption);
  }

  function scaleColumn(scale, above) {
    var column = make('div', 'graphScale');
    column.setAttribute('id', 'gScaleMarks');
    column.style.height = above + 'px';
    scale.labels.forEach(function (label, k) {
      var mark = make('div', 'graphMark', String(label));
      mark.style.bottom = (k * scale.spacing) + 'px';
      column.appendChild(mark);
      column.appendChild(gap());
    });
    return column;
  }

  function drawLarge(i) {
    var target = doc.getElementById('graphDIV');
    if (!target) return;
    clear(target);
    var series = readSeries(i);
    if (series.title) target.appendChild(make('div', 'graphTitle', series.title));

    var built = barTable(series, LARGE, true);
    var step = graph_scale_step(series.first, series.second);
    var scale = graph_scale(LARGE.height, built.bounds.top, built.bounds.bottom, step);

    var layout = make('table', 'largeGraph');
    layout.setAttribute('cellspacing', '0');
    layout.setAttribute('cellpadding', '0');
    var body = make('tbody');
    var row = make('tr');
    var yCell = make('td', 'graphYLabelCell');
    yCell.appendChild(make('div', 'graphYLabel', series.yLabel));
    row.appendChild(yCell);
    var scaleCell = make('td', 'graphScaleCell');
    if (scale && !scale.warning) scaleCell.appendChild(scaleColumn(scale, built.above));
    row.appendChild(scaleCell);
    var plot = make('td', 'graphPlot');
    plot.appendChild(built.table);
    row.appendChild(plot);
    body.appendChild(row);
    var under = make('tr');
    under.appendChild(make('td'));
    under.appendChild(make('td'));
    under.appendChild(make('td', 'graphXLabel', series.xLabel));
    body.appendChild(under);
    layout.appendChild(body);
    target.appendChild(layout);

    if (series.legends.length) {
      var legend = make('div', 'graphLegend');
      legend.setAttribute('id', 'gLegend');
      series.legends.forEach(function (name, r) {
        var entry = make('span', 'legendEntry');
        entry.appendChild(make('span', 'legendSwatch gBarC' + (r % 2)));
        entry.appendChild(make('span', 'legendName', name));
        legend.appendChild(entry);
        legend.appendChild(gap());
      });
      target.appendChild(legend);
    }
    if (scale && scale.warning) {
      var warning = make('div', 'graphWarning', scale.warning);
      warning.setAttribute('id', 'gScaleWarning');
      target.appendChild(warning);
    }
    var back = make('div', 'graphCaption');
    back.appendChild(magnifier('MAGMINUS.PNG', TIP_LARGE));
    target.appendChild(back);
  }

  // Draws the page in the current mode.
  function BuildGraph() {
    if (mode > divisions.length) mode = 0;
    wire('graphDIV', function () { show_graph(0); }, function () { return TIP_LARGE; });
    divisions.forEach(function (d, i) {
      wire(d.id, function () { show_graph(i + 1); }, function () { return TIP_SMALL; });
    });
    if (mode === 0) {
      clear(doc.getElementById('graphDIV'));
      for (var i = 0; i < divisions.length; i++) drawSmall(i);
    } else {
      divisions.forEach(function (d) { clear(doc.getElementById(d.id)); });
      drawLarge(mode - 1);
    }
    return true;
  }

  // Switches to mode k (0: all graphs) and draws.
  function show_graph(k) {
    if (!(k >= 0 && k <= divisions.length)) return false;
    if (mode === k) return false;
    mode = k;
    setTip('');
    return BuildGraph();
  }

  function graph_mode() { return mode; }

  var exported = {
    BuildGraph: BuildGraph, show_graph: show_graph, graph_mode: graph_mode, chart_setup: chart_setup,
    graph_list: graph_list, graph_numbers: graph_numbers, graph_bounds: graph_bounds,
    graph_bar_height: graph_bar_height, graph_bar_width: graph_bar_width,
    graph_scale_step: graph_scale_step, graph_scale: graph_scale, graph_tooltip: graph_tooltip,
  };
  Object.keys(exported).forEach(function (name) { global[name] = exported[name]; });
})(this);
