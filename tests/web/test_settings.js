// The page's settings (lowlevel/web/settings.js) under node: which names
// reach the program's environment, and values with a NUL reach it refusable.
//   node tests/web/test_settings.js lowlevel/web/settings.js
'use strict';
const assert = require('assert');
const fs = require('fs');
const vm = require('vm');

function settingsFor(search) {
  const context = {Module: {}, ENV: {}, location: {search: search}, URLSearchParams: URLSearchParams};
  vm.runInNewContext(fs.readFileSync(process.argv[2], 'utf8'), context);
  context.Module.preRun.forEach(f => f());
  return context.ENV;
}

const cases = [
  ['?mode=0&clock=fixed&start=106000', {ORVALITH_MODE: '0', ORVALITH_CLOCK: 'fixed', ORVALITH_START: '106000'}],
  ['?sound=alsa&part=Logo&part_ms=5000&fullscreen=no&end=9000',
   {ORVALITH_SOUND: 'alsa', ORVALITH_PART: 'Logo', ORVALITH_PART_MS: '5000', ORVALITH_FULLSCREEN: 'no',
    ORVALITH_END: '9000'}],
  ['?capture=f&video=v.mp4&ffmpeg=x', {}],
  // The NUL stays in the value, written out: "0\0junk" is no mode.
  ['?mode=0%00junk', {ORVALITH_MODE: '0\\0junk'}],
  ['?part=%00&sound=nosound%00', {ORVALITH_PART: '\\0', ORVALITH_SOUND: 'nosound\\0'}],
];
for (const [search, expected] of cases) {
  const env = settingsFor(search);
  assert.deepStrictEqual(Object.assign({}, env), expected, search);
  for (const value of Object.values(env))
    assert.ok(!value.includes('\0'), search + ': a NUL reached the environment');
}
console.log('settings.js: ' + cases.length + ' addresses as expected');
