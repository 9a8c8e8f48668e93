// SPDX-License-Identifier: MIT
// The player's data directory in the browser (run before the game, as
// Emscripten's --pre-js): the game keeps its best scores and settings in
// $VOLLEY_DATA_HOME, here a directory that lives in the browser's IndexedDB.
// It is read in before main starts, and written back each time a file is
// renamed into it: every save ends with a rename (a temporary file renamed
// over the old one), so what is written back is always a whole file.
Module['preRun'] = [].concat(Module['preRun'] || []);
Module['preRun'].push(function () {
  var home = '/persistent/volley';
  // ENV exists when the game reads its environment at all.
  if (typeof ENV !== 'undefined') ENV['VOLLEY_DATA_HOME'] = home;
  FS.mkdirTree(home);
  FS.mount(IDBFS, {}, home);

  var syncing = false;
  var again = false;
  function writeBack() {
    if (syncing) {
      again = true;
      return;
    }
    syncing = true;
    FS.syncfs(false, function (error) {
      syncing = false;
      if (error) err('volley: the best scores could not be kept in this browser (' + error + ')');
      else Module['dataHomeWrites'] = (Module['dataHomeWrites'] || 0) + 1;  // for a page that shows it, or a test
      if (!error && Module['onDataHome']) Module['onDataHome'](home, FS);
      if (again) {
        again = false;
        writeBack();
      }
    });
  }
  var rename = FS.rename;
  FS.rename = function (from, to) {
    rename(from, to);
    if (to.indexOf(home + '/') === 0) writeBack();
  };

  addRunDependency('volley-data-home');
  FS.syncfs(true, function (error) {
    if (error) err('volley: the best scores of earlier visits could not be read (' + error + ')');
    else if (Module['onDataHome']) Module['onDataHome'](home, FS);
    removeRunDependency('volley-data-home');
  });
});
