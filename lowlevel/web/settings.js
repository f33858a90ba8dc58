// The demo's settings from the page's address, as the desktop program takes
// them from its environment: index.html?clock=fixed&mode=0&start=106000 sets
// ORVALITH_CLOCK, ORVALITH_MODE and ORVALITH_START. Only these names are
// taken; the program checks the values and says what it accepts. A value
// cannot hold a NUL in the program's environment (the value would end
// there, and "0%00junk" pass as 0): it is handed over with the NUL written
// out as \0, which no setting accepts, so the program refuses it as it stands.
function orvalithSettings(search) {
  var names = {clock: 'ORVALITH_CLOCK', mode: 'ORVALITH_MODE', fullscreen: 'ORVALITH_FULLSCREEN',
               start: 'ORVALITH_START', end: 'ORVALITH_END', part: 'ORVALITH_PART',
               part_ms: 'ORVALITH_PART_MS', sound: 'ORVALITH_SOUND'};
  var params = new URLSearchParams(search);
  var env = {};
  Object.keys(names).forEach(function (key) {
    if (params.has(key)) env[names[key]] = params.get(key).replace(/\0/g, '\\0');
  });
  return env;
}
Module['preRun'] = [].concat(Module['preRun'] || [], function () {
  var env = orvalithSettings(location.search);
  Object.keys(env).forEach(function (name) { ENV[name] = env[name]; });
});
