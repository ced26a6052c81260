// Name checks of the catalogue setup pages (exercises, meals): the page notes
// when the next save creates an item, refuses a blank name and, for a new
// item, a name the name list already holds (without regard to letter case).
// The result goes into "error_found": 0 good, 1 blank name, 2 name present.
(function (global) {
  'use strict';
  var doc = global.document;

  function field(name) {
    return doc.getElementById(name) || (doc.getElementsByName(name) || [])[0] || null;
  }

  function setCheck(value) {
    var check = field('error_found');
    if (check) check.value = String(value);
  }

  // Add: the next save creates an item; the name field gets the focus.
  function catalogue_before_new() {
    global.isNewSetupRecord = true;
    var name = field('pfcombotxt_text');
    if (name && typeof name.focus === 'function') name.focus();
  }

  function listHolds(name) {
    var list = field('AllUserCtrl');
    if (!list) return false;
    var wanted = name.toLowerCase();
    for (var i = 0; i < list.options.length; i++) {
      if (list.options[i].text.toLowerCase() === wanted) return true;
    }
    return false;
  }

  // Save: `blankMessage` for a blank name; `presentMessage(name)` for a new
  // item whose name the list holds (the name field is then cleared). A save
  // that passes ends the new-item state.
  function catalogue_before_save(blankMessage, presentMessage) {
    var nameField = field('pfcombotxt_text');
    var name = nameField ? String(nameField.value) : '';
    if (isAllSpaces(name)) {
      setCheck(1);
      show_message(blankMessage);
      return false;
    }
    if (global.isNewSetupRecord && listHolds(name)) {
      setCheck(2);
      show_message(presentMessage(name));
      nameField.value = '';
      return false;
    }
    setCheck(0);
    global.isNewSetupRecord = false;
    return true;
  }

  global.catalogue_before_new = catalogue_before_new;
  global.catalogue_before_save = catalogue_before_save;
})(this);
