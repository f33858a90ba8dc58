// The demo's settings from the page's address, as the desktop program takes
// them from its environment: index.html?clock=fixed&mode=0&start=106000 sets
// ORVALITH_CLOCK, ORVALITH_MODE and ORVALITH_START. Only these names are
// taken; the program checks the values and says what it accepts.
Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  var names = {clock: 'ORVALITH_CLOCK', mode: 'ORVALITH_MODE', fullscreen: 'ORVALITH_FULLSCREEN',
               start: 'ORVALITH_START', end: 'ORVALITH_END', part: 'ORVALITH_PART',
               part_ms: 'ORVALITH_PART_MS', sound: 'ORVALITH_SOUND'};
  var params = new URLSearchParams(location.search);
  Object.keys(names).forEach(function (key) {
    if (params.has(key)) ENV[names[key]] = params.get(key);
  });
});
