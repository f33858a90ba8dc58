#!/usr/bin/python3
"""The browser program in headless Chromium (Selenium and ChromeDriver).

  test_web.py --page build-web --desktop build/TheOrvalith.exe [unittest options]

The page is served from its build folder on a free localhost port. Frames
are taken from the canvas the moment the program has drawn them (the page's
Module.onFrame, set by a script that runs before the page's own) and
compared with the desktop program's captures of the same frames, both on
the fixed clock.
"""
import argparse
import base64
import functools
import http.server
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

PAGE = DESKTOP = None
SCREEN = (169, 45, 320, 240)  # the screen opening of the handheld picture in the panel window

# Runs before the page's script: keeps the frames asked for in the address's
# fragment (#grab=0,1,30; window.grab: frame number -> RGB bytes as base64),
# the frame each key press and click
# arrived in, the audio contexts the program makes, and the exit status.
RECORDER = r"""
window.grab = {};
window.wanted = new Set((location.hash.match(/grab=([0-9,]+)/) || ['', ''])[1].split(',').filter(Boolean).map(Number));
window.frame = -1;
window.inputFrames = [];
window.exitCode = null;
window.contexts = [];
window.audioRan = false;
const Real = window.AudioContext || window.webkitAudioContext;
window.AudioContext = window.webkitAudioContext = function (options) {
  const c = new Real(options);
  window.contexts.push(c);
  const note = () => { if (c.state === 'running') window.audioRan = true; };
  c.addEventListener('statechange', note);
  note();
  return c;
};
const [x0, y0, w, h] = SCREEN;
window.Module = {
  onFrame: n => {
    window.frame = n;
    if (!window.wanted.has(n)) return;
    const rgba = document.getElementById('canvas').getContext('2d').getImageData(x0, y0, w, h).data;
    let s = '';
    for (let i = 0; i < rgba.length; i += 4)
      s += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    window.grab[n] = btoa(s);
  },
};
for (const type of ['keydown', 'mousedown'])
  addEventListener(type, () => window.inputFrames.push([type, window.frame]), true);
addEventListener('load', () => {
  const pageExit = window.Module.onExit;
  window.Module.onExit = code => { window.exitCode = code; pageExit(code); };
});
"""


def read_bmp(path):
    """RGB rows, top first, of a 24-bit bottom-up BMP."""
    with open(path, 'rb') as f:
        data = f.read()
    offset, = struct.unpack_from('<I', data, 10)
    width, height = struct.unpack_from('<ii', data, 18)
    stride = (width * 3 + 3) & ~3
    rows = []
    for y in range(abs(height)):
        at = offset + (height - 1 - y if height > 0 else y) * stride
        bgr = data[at:at + width * 3]
        rgb = bytearray(bgr)
        rgb[0::3], rgb[2::3] = bgr[2::3], bgr[0::3]
        rows.append(bytes(rgb))
    return width, abs(height), b''.join(rows)


def desktop_frames(settings, frames, folder):
    """The desktop program's captures of these frames (numbers from 0) under these settings."""
    env = dict(os.environ, SDL_VIDEODRIVER='dummy', SDL_AUDIODRIVER='dummy', ORVALITH_CLOCK='fixed',
               ORVALITH_SOUND='nosound', ORVALITH_CAPTURE=os.path.join(folder, 'f'),
               ORVALITH_CAPTURE_FRAMES=','.join(str(n) for n in frames))
    env.pop('DISPLAY', None)
    env.pop('WAYLAND_DISPLAY', None)
    env.update({'ORVALITH_' + k.upper(): str(v) for k, v in settings.items()})
    run = subprocess.run([os.path.abspath(DESKTOP)], cwd=folder, env=env, capture_output=True, text=True,
                         timeout=300)
    if run.returncode != 0:
        raise AssertionError(f'the desktop program failed ({run.returncode}): {run.stdout}{run.stderr}')
    return {n: read_bmp(os.path.join(folder, f'f_{n:06d}.bmp'))[2] for n in frames}


class Server:
    def __init__(self, folder):
        handler = functools.partial(QuietHandler, directory=folder)
        self.httpd = http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        self.url = f'http://127.0.0.1:{self.httpd.server_address[1]}/index.html'

    def close(self):
        self.httpd.shutdown()


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **{'.wasm': 'application/wasm'})

    def log_message(self, *args):
        pass


def start_chromium(profile):
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    # Flags that keep Chromium off the network (none is reachable) and alone.
    for flag in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
                 '--disable-background-networking', '--disable-component-update', '--disable-sync',
                 '--mute-audio', '--window-size=1400,1000', f'--user-data-dir={profile}'):
        options.add_argument(flag)
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    return webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)


class WebPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(PAGE)
        cls.profile = tempfile.mkdtemp(prefix='orvalith-chromium-')
        cls.browser = start_chromium(cls.profile)
        cls.browser.set_script_timeout(120)
        cls.folder = tempfile.mkdtemp(prefix='orvalith-web-')
        source = RECORDER.replace('SCREEN', repr(list(SCREEN)))
        cls.browser.execute_cdp_cmd('Page.addScriptToEvaluateOnNewDocument', {'source': source})

    @classmethod
    def tearDownClass(cls):
        cls.browser.quit()
        cls.server.close()
        shutil.rmtree(cls.profile, ignore_errors=True)
        shutil.rmtree(cls.folder, ignore_errors=True)

    def open(self, query, wanted=()):
        """Loads the page with these address settings, keeping the frames numbered in wanted."""
        b = self.browser
        b.get('about:blank')  # a new document even when only the fragment changes
        b.get_log('browser')  # what earlier pages said
        b.get(self.server.url + query + '#grab=' + ','.join(str(n) for n in sorted(wanted)))

    def wait_for(self, condition, what, timeout=60):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            value = self.browser.execute_script(condition)
            if value:
                return value
            time.sleep(0.05)
        self.fail(f'timed out waiting for {what}; page: {self.page_text()}')

    def page_text(self):
        return self.browser.execute_script('return document.body.innerText')

    def frames(self, wanted):
        self.wait_for(f'return {list(wanted)}.every(n => window.grab[n] !== undefined)', f'frames {list(wanted)}')
        grabbed = self.browser.execute_script('return window.grab')
        return {n: base64.b64decode(grabbed[str(n)]) for n in wanted}

    def click_screen(self):
        """A click in the middle of the canvas: on the screen, where no button of the picture is.
        Like a user's first click it lets the page's sound run."""
        canvas = self.browser.find_element(By.ID, 'canvas')
        ActionChains(self.browser).move_to_element(canvas).click().perform()

    def assertCleanEnd(self, code=0):
        """The demo ends with this status: the page says so, the sound had run, and the console
        holds no error from the whole run."""
        self.wait_for('return window.exitCode !== null', 'the demo to end')
        self.assertEqual(self.browser.execute_script('return window.exitCode'), code)
        if code == 0:
            self.wait_for("return document.body.innerText.includes("
                          "'The end. Press a key or click to watch it again.')", 'the end message', timeout=10)
        self.assertTrue(self.browser.execute_script('return window.audioRan'), 'the sound never ran')
        time.sleep(0.3)  # what the end itself may still log
        self.assertEqual([e['message'] for e in self.browser.get_log('browser') if e['level'] == 'SEVERE'], [])

    def assertRestartsOn(self, act):
        """After the end, act() (a key press or a click) plays the demo again."""
        self.browser.execute_script('window.ended = true')
        time.sleep(0.6)  # the page takes a key or click half a second after the end
        act()
        self.wait_for('return window.ended === undefined && window.frame >= 1', 'the demo to start again')

    def assertSameFrame(self, web, desktop, what):
        if web == desktop:
            return
        differ = sum(1 for i in range(0, len(web), 3) if web[i:i + 3] != desktop[i:i + 3])
        first = next(i for i in range(0, len(web), 3) if web[i:i + 3] != desktop[i:i + 3]) // 3
        self.fail(f'{what}: {differ} of {len(web) // 3} pixels differ, the first at '
                  f'({first % SCREEN[2]}, {first // SCREEN[2]}): web {web[first * 3:first * 3 + 3].hex()} '
                  f'desktop {desktop[first * 3:first * 3 + 3].hex()}')

    # ---- the tests ------------------------------------------------------------------------------

    def test_page_loads_and_plays_without_console_errors(self):
        self.open('?mode=0&clock=fixed', wanted=[])
        self.click_screen()
        self.wait_for('return window.frame >= 120', 'two seconds of the demo')
        self.assertTrue(self.browser.execute_script('return window.audioRan'))
        log = self.browser.get_log('browser')
        self.assertEqual([e['message'] for e in log if e['level'] == 'SEVERE'], [])
        # Each frame is written to the canvas, never read back from it first
        # (Chromium warns about repeated readbacks, which cost milliseconds).
        self.assertEqual([e['message'] for e in log if 'getImageData' in e['message']], [])
        self.assertEqual(self.browser.title, 'The Orvalith by Zolvane + Kalmeth + Ostrel')

    def test_frames_equal_the_desktop_programs(self):
        # Each stretch starts at its demo time; frame 0 is the title card.
        stretches = [('intro', 20000), ('light', 80000), ('3D', 120000), ('blobs', 160000),
                     ('voxel', 190000), ('fractals', 220000), ('twister', 260000)]
        wanted = [0, 1, 30, 59]
        for name, start in stretches:
            with self.subTest(part=name, start=start):
                settings = {'mode': 0, 'start': start, 'end': start + 1000}
                folder = os.path.join(self.folder, name)
                os.makedirs(folder, exist_ok=True)
                desktop = desktop_frames(settings, wanted, folder)
                self.open('?clock=fixed&' + '&'.join(f'{k}={v}' for k, v in settings.items()), wanted)
                self.click_screen()
                web = self.frames(wanted)
                for n in wanted:
                    self.assertSameFrame(web[n], desktop[n], f'{name} frame {n} (demo time {start} ms)')
                self.assertCleanEnd()

    def test_keys_reach_the_demo(self):
        # Page Down is the handheld's START: the menu opens over the picture
        # (and the demo pauses), which the desktop program, given no key,
        # does not show. Escape is EXIT: the demo ends.
        self.open('?mode=0&clock=fixed&start=20000', wanted=[])
        self.wait_for('return window.frame >= 20', 'the demo to run')
        canvas = self.browser.find_element(By.ID, 'canvas')
        ActionChains(self.browser).move_to_element_with_offset(canvas, 0, 0).send_keys(Keys.PAGE_DOWN).perform()
        pressed = self.wait_for("return (window.inputFrames.find(e => e[0] === 'keydown') || [])[1]",
                                'the key press to arrive')
        later = pressed + 40
        self.browser.execute_script(f'window.wanted.add({later})')
        web = self.frames([later])[later]
        desktop = desktop_frames({'mode': 0, 'start': 20000}, [later], self.folder)[later]
        self.assertTrue(web != desktop, 'the menu did not appear')
        ActionChains(self.browser).send_keys(Keys.ESCAPE).perform()
        self.assertCleanEnd()
        self.assertRestartsOn(lambda: ActionChains(self.browser).send_keys('x').perform())

    def test_a_click_on_the_exit_zone_ends_the_demo(self):
        # The window's picture is scaled on the page: the click lands on the
        # EXIT button of the drawn handheld (window x 3-15, y 191-237) only
        # when the page and the program agree on where it is.
        # The page's default address: sound on, started by a first click.
        self.open('?mode=0', wanted=[])
        self.click_screen()
        self.wait_for('return window.frame >= 10 && window.audioRan', 'the demo to run with sound')
        canvas = self.browser.find_element(By.ID, 'canvas')
        scale = self.browser.execute_script('return arguments[0].getBoundingClientRect().width / 660', canvas)
        self.assertEqual(scale, 2)  # the page fills its 1400x1000 window by a whole factor
        ActionChains(self.browser).move_to_element_with_offset(
            canvas, int((9 - 330) * scale), int((214 - 190) * scale)).click().perform()
        self.assertCleanEnd()
        self.assertRestartsOn(self.click_screen)

    def test_audio_runs_after_a_click(self):
        self.open('?mode=0', wanted=[])
        self.wait_for('return window.contexts.length > 0 && window.frame > 10', 'the sound to be opened')
        self.assertEqual(self.browser.execute_script('return window.contexts.map(c => c.state)'), ['suspended'])
        canvas = self.browser.find_element(By.ID, 'canvas')
        ActionChains(self.browser).move_to_element(canvas).click().perform()
        self.wait_for("return window.contexts[0].state === 'running'", 'the audio context to run')
        start = self.browser.execute_script('return window.contexts[0].currentTime')
        time.sleep(0.5)
        self.assertGreater(self.browser.execute_script('return window.contexts[0].currentTime'), start)

    def test_start_up_question_on_the_page(self):
        # The button shown chosen (the focused one, Yes at first) is the one
        # Enter answers; Yes plays the TV picture (720x480), No the handheld
        # window (660x380).
        enter = lambda b: ActionChains(b).send_keys(Keys.ENTER).perform()
        cases = [('a click on No', [], lambda b: b.find_element(By.ID, 'no').click(), [660, 380]),
                 ('Enter', [], enter, [720, 480]),
                 ('Tab to No, then Enter', [Keys.TAB], enter, [660, 380])]
        for name, moves, answer, size in cases:
            with self.subTest(answer=name):
                self.open('', wanted=[])
                self.wait_for("return !document.getElementById('question').hidden", 'the question')
                self.assertIn('Do you want to see it in Fullscreen?', self.page_text())
                focused = lambda: self.browser.execute_script('return document.activeElement.id')
                self.assertEqual(focused(), 'yes')
                if moves:
                    ActionChains(self.browser).send_keys(*moves).perform()
                    self.assertEqual(focused(), 'no')
                answer(self.browser)
                self.wait_for('return window.frame >= 5', 'the demo to run')
                self.assertEqual(self.browser.execute_script(
                    "const c = document.getElementById('canvas'); return [c.width, c.height]"), size)

    def test_one_new_frame_per_display_frame(self):
        # On the real clock every display frame (requestAnimationFrame) shows
        # one new frame of the demo: none drawn twice, none skipped.
        self.open('?mode=0&start=20000', wanted=[])
        self.click_screen()
        self.wait_for('return window.frame >= 30 && window.audioRan', 'the demo to run with sound')
        counts = self.browser.execute_async_script("""
            const done = arguments[0];
            let ticks = 0, first = window.frame;
            function tick() { if (++ticks < 120) requestAnimationFrame(tick); else done([ticks, window.frame - first]); }
            requestAnimationFrame(tick);
        """)
        ticks, frames = counts
        self.assertLessEqual(abs(frames - ticks), 2, f'{frames} frames in {ticks} display frames')

    def test_sound_and_nul_values_are_refused_before_the_demo_starts(self):
        # The page's own sound outputs are named; a NUL does not cut a value short.
        mode = 'ORVALITH_MODE must be 0 (panel 320x240), 12 (NTSC 360x240) or 26 (PAL 360x288), not '
        for query, line in [('?clock=fixed&sound=alsa', 'ORVALITH_SOUND must be sdl or nosound, not "alsa".'),
                            ('?clock=fixed&mode=0%00junk', mode + '"0\\0junk".')]:
            with self.subTest(query):
                self.open(query, wanted=[])
                self.wait_for('return window.exitCode !== null', 'the program to end')
                self.assertEqual(self.browser.execute_script('return window.exitCode'), 1)
                self.assertIn(line, self.page_text())
                self.assertEqual(self.browser.execute_script('return window.frame'), -1, 'no frame shown')


class Serve(unittest.TestCase):
    def test_a_second_make_serve_serves_at_once(self):
        # The page is built (make web-test builds it first): `make serve`
        # neither configures nor builds anything and serves it at once.
        source = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
        with socket.socket() as s:
            s.bind(('127.0.0.1', 0))
            port = s.getsockname()[1]
        start = time.monotonic()
        make = subprocess.Popen(['make', '--no-print-directory', '-C', source, 'serve', f'WEB_PORT={port}',
                                 f'WEB_BUILD={os.path.abspath(PAGE)}', f'BUILD={os.path.abspath(os.path.dirname(DESKTOP))}'],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, start_new_session=True)
        seconds = None
        try:
            while seconds is None and time.monotonic() - start < 120 and make.poll() is None:
                try:
                    with urllib.request.urlopen(f'http://127.0.0.1:{port}/index.html', timeout=1) as page:
                        if b'TheOrvalith.js' in page.read():
                            seconds = time.monotonic() - start
                except OSError:
                    time.sleep(0.1)
        finally:
            if make.poll() is None:
                os.killpg(make.pid, signal.SIGTERM)
            out = make.communicate(timeout=30)[0]
        self.assertIsNotNone(seconds, f'the page was not served:\n{out}')
        self.assertNotIn('cmake', out)  # neither a configure nor a build ran
        self.assertNotIn('Configuring', out)
        self.assertLess(seconds, 10, out)


def main():
    global PAGE, DESKTOP
    parser = argparse.ArgumentParser()
    parser.add_argument('--page', required=True, help='the browser build folder (index.html, TheOrvalith.js/.wasm)')
    parser.add_argument('--desktop', required=True, help='the desktop program, for the frames compared')
    args, rest = parser.parse_known_args()
    PAGE, DESKTOP = args.page, args.desktop
    for path in (os.path.join(PAGE, 'index.html'), DESKTOP):
        if not os.path.exists(path):
            sys.exit(f'{path} is missing: make web builds it')
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == '__main__':
    main()
