#!/usr/bin/python3
"""Tests of the panel designer (tools/orvasim design): in headless Chromium,
driven by Selenium, on a copy of the sample device; and its server's rules,
over plain HTTP.

After each edit in the browser the profile's files are compared byte for
byte with what the edit must give (the rest of every file unchanged), and
`taps` and a scenario must show the new result.

Run: /usr/bin/python3 tests/designer/test_designer.py [--build build/host]
(Debian's python3 with python3-selenium, chromium and chromium-driver.)"""

import argparse
import http.client
import json
import os
import random
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.dirname(os.path.dirname(HERE))
ORVASIM = os.path.join(REPO, "tools", "orvasim")
SAMPLE = os.path.join(REPO, "examples", "sample-device")
BUILD = os.path.join(REPO, "build", "host")
LAYOUT = "fs/Windows/Layout_480x800.cpr"
WEATHER = "fs/Program Files/Orvalink/Weather.orv"
FILES = (LAYOUT, WEATHER, "registry.reg", "fs/Program Files/Orvalink/Notes.orv",
         "fs/Program Files/Orvalink/Orvalink.ini")


def read(profile, name):
    with open(os.path.join(profile, name), "rb") as handle:
        return handle.read()


def replaced(data, old, new):
    assert data.count(old) == 1, (old, data)
    return data.replace(old, new)


class Server:
    """tools/orvasim design on a profile; its address and token."""

    def __init__(self, profile, work, *words):
        self.process = subprocess.Popen(
            [sys.executable, ORVASIM, "design", profile] + list(words) +
            ["--state", os.path.join(work, "state"), "--build", BUILD],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        match = re.match(r"designer: (http://(127\.0\.0\.1:\d+)/\?(\S+))", line)
        if not match:
            self.process.kill()
            raise AssertionError(f"no address: {line!r} {self.process.stdout.read()}")
        self.url, self.address = match.group(1), match.group(2)
        self.token = urllib.parse.parse_qs(match.group(3))["token"][0]

    def request(self, method, path, body=None, headers=None, token=True):
        connection = http.client.HTTPConnection(self.address, timeout=30)
        sent = dict(headers or {})
        if token:
            sent.setdefault("X-Designer-Token", self.token)
        connection.request(method, path, body=body, headers=sent)
        response = connection.getresponse()
        data = response.read()
        connection.close()
        return response.status, data

    def json(self, method, path, body=None):
        status, data = self.request(method, path, None if body is None else json.dumps(body).encode())
        return status, json.loads(data)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.process.stdout.close()


def taps(profile, work, panel, page):
    out = subprocess.run([sys.executable, ORVASIM, "taps", profile, panel, page, "--build", BUILD,
                          "--state", os.path.join(work, "taps-state")], capture_output=True, text=True, timeout=120)
    return out.stdout


def scenario(profile, work, stylus, expect):
    """Runs a scenario tapping at stylus on the Weather panel's Page1; its report."""
    path = os.path.join(work, "tap.scn")
    with open(path, "w", encoding="utf-8") as handle:
        handle.write(f"title the designer's edit\ndevice {profile}\nstylus {stylus[0]} {stylus[1]}\n"
                     f"run Orvalink Weather Page1\nexit 0\n\n" + "".join(line + "\n" for line in expect))
    out = subprocess.run([sys.executable, os.path.join(REPO, "tests", "harness", "run-sim-scenarios"),
                          "--build", BUILD, path], capture_output=True, text=True, timeout=120)
    return out.returncode, out.stdout + out.stderr


def launch_expect(parameters, feedback):
    return [f'expect launch "\\\\Program Files\\\\Weather\\\\weather.exe" "{parameters}"',
            "expect repaint host erase=0", f"expect-feedback edge host {feedback}"]


def browser(work):
    from selenium import webdriver
    from selenium.webdriver.chrome.service import Service
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                 "--disable-component-update", "--disable-sync", "--window-size=1400,1100",
                 f"--user-data-dir={os.path.join(work, 'chromium')}"):
        options.add_argument(flag)
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


class DesignerInTheBrowser(unittest.TestCase):
    """One session of edits, in order; each step checks bytes, taps and a scenario."""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(prefix="orva-designer-")
        cls.profile = os.path.join(cls.work, "profile")
        shutil.copytree(SAMPLE, cls.profile)
        # A missing picture gives a finding that names the keypad's image value.
        os.remove(os.path.join(cls.profile, "fs", "Program Files", "Orvalink", "keys.png"))
        # Class cleanups run also when the set-up fails half-way, last first.
        cls.addClassCleanup(shutil.rmtree, cls.work, ignore_errors=True)
        cls.server = Server(cls.profile, cls.work, "Weather", "Page1")
        cls.addClassCleanup(cls.server.stop)
        cls.driver = browser(cls.work)
        cls.addClassCleanup(cls.driver.quit)
        cls.driver.get(cls.server.url)
        cls.loads = 0
        cls.wait_loaded(cls(), 0)

    def wait_loaded(self, after=None):
        """Waits until the page has drawn a model more than `after` times."""
        after = type(self).loads if after is None else after
        deadline = time.time() + 30
        while time.time() < deadline:
            loads = int(self.driver.find_element("tag name", "body").get_attribute("data-loads"))
            if loads > after:
                type(self).loads = loads
                return
            time.sleep(0.05)
        logs = "\n".join(str(entry) for entry in self.driver.get_log("browser"))
        raise AssertionError("the page did not load the model: " + logs)

    def wait_until(self, holds, why):
        deadline = time.time() + 30
        while not holds():
            if time.time() > deadline:
                raise AssertionError(why)
            time.sleep(0.05)

    def hotspot_x(self, hotspot_id):
        from selenium.common.exceptions import NoSuchElementException, StaleElementReferenceException
        try:
            return self.body(hotspot_id).get_attribute("x")
        except (NoSuchElementException, StaleElementReferenceException):  # drawn again meanwhile
            return None

    def message(self):
        return self.driver.find_element("id", "message").text

    def snapshot(self):
        return {name: read(self.profile, name) for name in FILES}

    def assert_files(self, before, **changed):
        for name in FILES:
            expected = changed.get(name, before[name])
            self.assertEqual(read(self.profile, name), expected, f"{name} after the edit")

    def body(self, hotspot_id):
        return self.driver.find_element("css selector", f'g.hotspot[data-id="{hotspot_id}"] rect.body')

    def drag(self, element, dx, dy, start=(0, 0)):
        from selenium.webdriver.common.action_chains import ActionChains
        chain = ActionChains(self.driver).move_to_element_with_offset(element, *start).click_and_hold()
        for step in range(1, 5):  # in steps, as a hand moves
            chain.move_by_offset(dx // 4 if step < 4 else dx - 3 * (dx // 4), dy // 4 if step < 4 else dy - 3 * (dy // 4))
        chain.release().perform()

    def click(self, element_id):
        self.driver.find_element("id", element_id).click()

    def fill(self, element_id, text):
        field = self.driver.find_element("id", element_id)
        field.clear()
        field.send_keys(text)

    def edit(self, action):
        loads = type(self).loads
        action()
        self.wait_loaded(loads)

    def test_edits_in_order(self):
        self.step_lint_selects_and_a_tap_is_tried()
        self.step_drag_moves_a_hotspot()
        self.step_arrow_keys_move_it()
        self.step_resize_by_a_corner()
        self.step_draw_a_new_hotspot()
        self.step_image_value_and_actions()
        self.step_grid_dim_and_a_cell()
        self.step_undo_and_redo()
        self.step_add_a_page_and_switch()
        self.step_delete_and_undo()
        self.step_file_changed_on_disk()
        self.step_a_late_answer_is_not_drawn()

    def step_lint_selects_and_a_tap_is_tried(self):
        before = self.snapshot()
        finding = next(item for item in self.driver.find_elements("css selector", "#lint li")
                       if 'hotspot "WeatherKeys"' in item.text and "keys.png" in item.text)
        line = re.match(r"registry\.reg:(\d+):", finding.text).group(1)
        finding.click()
        self.assertEqual(self.driver.find_element("id", "prop-title").text, "WeatherKeys")
        self.assertEqual(self.driver.find_element("id", "file-name").text, "registry.reg:" + line)
        self.assertIn('"WeatherKeys"=', self.driver.find_element("css selector", "#file-text .hit").text)
        self.click("mode-tap")
        cell = self.driver.find_element("css selector", 'g.hotspot[data-id="WeatherKeys"] rect.cell[data-letter="E"]')
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).move_to_element(cell).click().perform()
        deadline = time.time() + 20
        while not self.driver.find_element("id", "tap-does").text and time.time() < deadline:
            time.sleep(0.05)
        self.assertIn('Takes hotspot WeatherKeys: #GOTO: keys 1 x VK_UP -> focus "Notes" "Page1"',
                      self.driver.find_element("id", "tap-does").text)
        feedback = self.driver.find_element("css selector", "#canvas rect.feedback")
        self.assertEqual([feedback.get_attribute(a) for a in ("x", "y", "width", "height")], ["240", "395", "120", "45"])
        self.click("mode-select")
        self.assert_files(before)  # a tap runs on a copy

    def step_drag_moves_a_hotspot(self):
        before = self.snapshot()
        self.assertIn("WeatherKeys:A  (240,350)-(280,395)", taps(self.profile, self.work, "Weather", "Page1"))
        self.edit(lambda: self.drag(self.body("WeatherKeys"), 30, 20))
        self.assert_files(before, **{LAYOUT: replaced(before[LAYOUT], b'"WeatherKeys" Left="240" Top="20"',
                                                       b'"WeatherKeys" Left="270" Top="40"')})
        self.assertIn("WeatherKeys:A  (270,370)-(310,415)", taps(self.profile, self.work, "Weather", "Page1"))
        code, report = scenario(self.profile, self.work, (290, 392), launch_expect("-city 1", "270,370,310,415"))
        self.assertEqual(code, 0, report)

    def step_arrow_keys_move_it(self):
        from selenium.webdriver.common.keys import Keys
        before = self.snapshot()
        from selenium.webdriver.common.action_chains import ActionChains
        keys = lambda *k: ActionChains(self.driver).send_keys(*k).perform()  # noqa: E731  to the page
        self.edit(lambda: ActionChains(self.driver).key_down(Keys.SHIFT).send_keys(Keys.ARROW_LEFT)
                  .key_up(Keys.SHIFT).perform())
        self.edit(lambda: keys(Keys.ARROW_UP))
        self.assert_files(before, **{LAYOUT: replaced(before[LAYOUT], b'"WeatherKeys" Left="270" Top="40"',
                                                       b'"WeatherKeys" Left="260" Top="39"')})
        self.assertIn("WeatherKeys:A  (260,369)-(300,414)", taps(self.profile, self.work, "Weather", "Page1"))

    def step_resize_by_a_corner(self):
        before = self.snapshot()
        self.driver.find_element("css selector", 'g.hotspot[data-id="WeatherNow"] text')  # drawn
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).move_to_element_with_offset(self.body("WeatherNow"), -60, 0).click().perform()
        handle = self.driver.find_element("css selector", 'g.hotspot[data-id="WeatherNow"] rect.handle[data-edge="se"]')
        self.edit(lambda: self.drag(handle, -20, 10))
        self.assert_files(before, **{LAYOUT: replaced(before[LAYOUT], b'"WeatherNow" Left="0" Top="0" Width="240" Height="140"',
                                                       b'"WeatherNow" Left="0" Top="0" Width="220" Height="150"')})
        self.assertRegex(taps(self.profile, self.work, "Weather", "Page1"), r"WeatherNow\s+\(0,330\)-\(220,480\)")
        code, report = scenario(self.profile, self.work, (210, 475), [
            'expect launch "\\\\Program Files\\\\Weather\\\\weather.exe" "-now"', "expect repaint host erase=0",
            "expect-feedback edge host 0,330,220,480"])
        self.assertEqual(code, 0, report)

    def step_draw_a_new_hotspot(self):
        before = self.snapshot()
        self.click("mode-draw")
        canvas = self.driver.find_element("id", "canvas")
        origin = (300 - canvas.size["width"] // 2, 600 - canvas.size["height"] // 2)
        self.drag(canvas, 80, 60, start=origin)
        self.fill("new-id", "WeatherMore")
        self.edit(lambda: self.click("add-hotspot"))
        self.click("mode-select")
        line_end = b"\r\n" if b"\r\n" in before[LAYOUT] else b"\n"
        keys = re.search(rb'( *)<Image ID="WeatherKeys"[^>]*/>', before[LAYOUT])
        new = keys.group(0) + line_end + keys.group(1) + b'<Image ID="WeatherMore" Left="300" Top="270" Width="80" Height="60" />'
        self.assert_files(before, **{LAYOUT: replaced(before[LAYOUT], keys.group(0), new)})
        self.assertRegex(taps(self.profile, self.work, "Weather", "Page1"), r"WeatherMore\s+\(300,600\)-\(380,660\)")

    def step_image_value_and_actions(self):
        """The new hotspot gets an image value, a launch, then a #GOTO chosen from the lists."""
        from selenium.webdriver.support.ui import Select
        before = self.snapshot()
        self.fill("image-value", "\\Program Files\\Orvalink\\more.png")
        self.edit(lambda: self.click("set-image"))
        image = b'"WeatherKeys"="\\\\Program Files\\\\Orvalink\\\\keys.png"'
        line_end = b"\r\n" if b"\r\n" in before["registry.reg"] else b"\n"
        registry = replaced(before["registry.reg"], image,
                            image + line_end + b'"WeatherMore"="\\\\Program Files\\\\Orvalink\\\\more.png"')
        self.assert_files(before, **{"registry.reg": registry})
        Select(self.driver.find_element("id", "action-kind")).select_by_value("launch")
        self.fill("launch-file", "%PROGRAMFILES%\\Weather\\weather.exe")
        self.fill("launch-params", "-more")
        self.edit(lambda: self.click("set-action"))
        entry = b"WeatherKeys=[Keypad]"
        weather = replaced(before[WEATHER], entry, entry + line_end + b"WeatherMore=%PROGRAMFILES%\\Weather\\weather.exe|-more")
        self.assert_files(before, **{"registry.reg": registry, WEATHER: weather})
        code, report = scenario(self.profile, self.work, (340, 630), launch_expect("-more", "300,600,380,660"))
        self.assertEqual(code, 0, report)
        Select(self.driver.find_element("id", "action-kind")).select_by_value("goto")
        Select(self.driver.find_element("id", "goto-panel")).select_by_visible_text("Notes")
        Select(self.driver.find_element("id", "goto-page")).select_by_visible_text("Page2")
        self.edit(lambda: self.click("set-action"))
        weather = replaced(before[WEATHER], entry, entry + line_end + b"WeatherMore=#GOTO Page2 Notes")
        self.assert_files(before, **{"registry.reg": registry, WEATHER: weather})
        self.assertRegex(taps(self.profile, self.work, "Weather", "Page1"), r'WeatherMore .*focus "Notes" "Page2"')

    def step_grid_dim_and_a_cell(self):
        before = self.snapshot()
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).move_to_element(self.body("WeatherKeys")).click().perform()
        self.fill("grid-dim", "3x3")
        self.edit(lambda: self.click("set-dim"))
        after_dim = replaced(before[WEATHER], b"dim=2x3", b"dim=3x3")
        self.assert_files(before, **{WEATHER: after_dim})
        self.assertIn("WeatherKeys:I", taps(self.profile, self.work, "Weather", "Page1"))
        # Where cell F was, cell I now lies, which no entry lists: the page has no default, so nothing happens.
        code, report = scenario(self.profile, self.work, (360, 444), ["expect-feedback none"])
        self.assertEqual(code, 0, report)
        for letter in "GH":
            self.driver.find_element("css selector", f'g.hotspot[data-id="WeatherKeys"] rect.cell[data-letter="{letter}"]').click()
        self.assertEqual(self.driver.find_element("id", "cell-letters").text, "GH")
        self.fill("cell-action", "%PROGRAMFILES%\\Weather\\weather.exe;-city 7")
        self.edit(lambda: self.click("set-cell"))
        line_end = b"\r\n" if b"\r\n" in before[WEATHER] else b"\n"
        entry = re.search(rb"DEF=[^\r\n]*", after_dim).group(0)
        self.assert_files(before, **{WEATHER: replaced(after_dim, entry, entry + line_end +
                                                        b"GH=%PROGRAMFILES%\\Weather\\weather.exe;-city 7")})
        # WeatherKeys covers (260,369)-(380,459) in cells of 40x30: G is (260,429)-(300,459)
        self.assertRegex(taps(self.profile, self.work, "Weather", "Page1"), r"WeatherKeys:G .*-city 7")
        code, report = scenario(self.profile, self.work, (280, 444), launch_expect("-city 7", "260,429,340,459"))
        self.assertEqual(code, 0, report)
        type(self).after_dim = after_dim

    def step_undo_and_redo(self):
        before = self.snapshot()
        self.edit(lambda: self.click("undo"))
        self.assert_files(before, **{WEATHER: self.after_dim})
        self.assertNotRegex(taps(self.profile, self.work, "Weather", "Page1"), r"WeatherKeys:G .*-city 7")
        code, report = scenario(self.profile, self.work, (280, 444), ["expect-feedback none"])
        self.assertEqual(code, 0, report)
        self.edit(lambda: self.click("redo"))
        self.assert_files(before)

    def step_add_a_page_and_switch(self):
        from selenium.webdriver.support.ui import Select
        before = self.snapshot()
        self.fill("new-page", "Page4")
        self.edit(lambda: self.click("add-page"))
        self.assertEqual(Select(self.driver.find_element("id", "page")).first_selected_option.text, "Page4")
        registry = read(self.profile, "registry.reg")
        self.assertTrue(registry.startswith(replaced(before["registry.reg"], b'"Pages"="Page1;Page2;Page3"',
                                                     b'"Pages"="Page1;Page2;Page3;Page4"')))
        self.assertIn(b"[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome\\Weather\\Page4]", registry)
        self.assert_files(before, **{"registry.reg": registry})
        # Page4 shows this page's pictures; no definitions yet, so a tap passes over each.
        self.assertRegex(taps(self.profile, self.work, "Weather", "Page4"), r"WeatherKeys\s+\(260,369\)-\(380,459\)")
        self.assertIn("not in [Page4]", self.driver.find_element("css selector", 'g.hotspot[data-id="WeatherKeys"] text').text)
        self.edit(lambda: Select(self.driver.find_element("id", "panel")).select_by_visible_text("Notes"))
        self.assertEqual(Select(self.driver.find_element("id", "page")).first_selected_option.text, "Page1")
        self.body("NotesNew")
        self.edit(lambda: Select(self.driver.find_element("id", "panel")).select_by_visible_text("Weather"))
        self.assertEqual(Select(self.driver.find_element("id", "page")).first_selected_option.text, "Page1")
        self.edit(lambda: self.click("undo"))
        self.assert_files(before)

    def step_delete_and_undo(self):
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.keys import Keys
        before = self.snapshot()
        ActionChains(self.driver).move_to_element(self.body("WeatherMore")).click().perform()
        self.edit(lambda: ActionChains(self.driver).send_keys(Keys.DELETE).perform())
        self.assert_files(before, **{LAYOUT: re.sub(rb'\r?\n *<Image ID="WeatherMore"[^>]*/>', b"", before[LAYOUT])})
        self.assertNotIn("WeatherMore", taps(self.profile, self.work, "Weather", "Page1"))
        self.edit(lambda: self.click("undo"))
        self.assert_files(before)

    def step_file_changed_on_disk(self):
        """Another program's save is not overwritten: the page says so and shows it."""
        layout = os.path.join(self.profile, LAYOUT)
        theirs = replaced(read(self.profile, LAYOUT), b'"WeatherNow" Left="0"', b'"WeatherNow" Left="5"')
        # Saved whole, as an editor saves: a poll that came while the file
        # was half written would show that half first, and the rest a poll later.
        with open(layout + ".theirs", "wb") as handle:
            handle.write(theirs)
        os.replace(layout + ".theirs", layout)
        # A draw the step before started may still come first: wait for theirs.
        self.wait_until(lambda: self.hotspot_x("WeatherNow") == "5", "the page never showed the other program's save")
        self.assertIn("changed on disk", self.message())
        self.assertEqual(read(self.profile, LAYOUT), theirs)

    def step_a_late_answer_is_not_drawn(self):
        """Looks at the files overlap on a slow server: one that read the files
        before a change and answers after the change was drawn is dropped."""
        self.driver.execute_script("""
          const asked = call;
          call = async (method, route, body) => {
            const hold = window.holdNext;
            const answer = await asked(method, route, body);
            if (hold) { window.held = true; await new Promise((go) => { window.release = go; }); }
            return answer;
          };
          window.holdNext = true;
          load("poll").then(() => { window.lateDone = true; });
          window.holdNext = false;""")
        self.wait_until(lambda: self.driver.execute_script("return window.held === true"), "the first look never answered")
        layout = os.path.join(self.profile, LAYOUT)
        theirs = replaced(read(self.profile, LAYOUT), b'"WeatherNow" Left="5"', b'"WeatherNow" Left="7"')
        with open(layout + ".theirs", "wb") as handle:
            handle.write(theirs)
        os.replace(layout + ".theirs", layout)
        x = lambda: self.hotspot_x("WeatherNow")
        self.wait_until(lambda: x() == "7", "the page never showed the change")
        self.driver.execute_script("window.release()")
        self.wait_until(lambda: self.driver.execute_script("return window.lateDone === true"), "the late look never ended")
        self.assertEqual(x(), "7", "an answer read before the change was drawn over it")
        self.assertEqual(read(self.profile, LAYOUT), theirs)


class ServerRules(unittest.TestCase):
    """The server's refusals, without a browser."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="orva-designer-")
        self.profile = os.path.join(self.work, "profile")
        shutil.copytree(SAMPLE, self.profile)
        self.server = Server(self.profile, self.work)

    def tearDown(self):
        self.server.stop()
        shutil.rmtree(self.work, ignore_errors=True)

    def test_refusals(self):
        s = self.server
        cases = [  # (what, method, path, headers, token, status)
            ("no token", "GET", "/api/model", {}, False, 403),
            ("wrong token", "GET", "/api/model", {"X-Designer-Token": s.token[:-1] + ("y" if s.token.endswith("x") else "x")}, False, 403),
            ("token in the query", "GET", "/api/model?token=" + s.token, {}, False, 200),
            ("a path with ..", "GET", "/api/file?path=../../../etc/passwd", {}, True, 403),
            ("a path with .. in the route", "GET", "/../registry.reg", {}, True, 403),
            ("an absolute path", "GET", "/api/file?path=/etc/passwd", {}, True, 403),
            ("a picture that is no picture", "GET", "/api/picture?path=registry.reg", {}, True, 403),
            ("another route", "GET", "/api/shell", {}, True, 404),
            ("another method", "PUT", "/api/edit", {}, True, 405),
            ("another Host", "GET", "/api/model", {"Host": "example.test"}, True, 403),
            ("a file of the profile", "GET", "/api/file?path=registry.reg", {}, True, 200),
        ]
        for what, method, path, headers, token, status in cases:
            with self.subTest(what):
                self.assertEqual(s.request(method, path, headers=headers, token=token)[0], status)

    def test_changed_on_disk_is_not_overwritten(self):
        status, model = self.server.json("GET", "/api/model?panel=Weather&page=Page1")
        self.assertEqual(status, 200)
        versions = {f["path"]: f["version"] for f in [model["files"]["layout"], model["files"]["registry"]]}
        theirs = read(self.profile, LAYOUT) + b"<!-- saved by another program -->\r\n"
        with open(os.path.join(self.profile, LAYOUT), "wb") as handle:
            handle.write(theirs)
        edit = {"panel": "Weather", "page": "Page1", "versions": versions,
                "edit": {"kind": "rect", "id": "WeatherNow", "screen": [1, 330, 241, 470]}}
        status, answer = self.server.json("POST", "/api/edit", edit)
        self.assertEqual((status, answer["ok"], answer["conflict"]), (409, False, True))
        self.assertEqual(read(self.profile, LAYOUT), theirs)

    def test_ends_when_the_profile_goes_away(self):
        shutil.rmtree(self.profile)
        self.assertEqual(self.server.process.wait(10), 0)
        self.assertIn("is gone", self.server.process.stdout.read())

    def test_ends_on_ctrl_c(self):
        self.server.process.send_signal(signal.SIGINT)
        self.assertEqual(self.server.process.wait(10), 0)


def author(profile, work, words, data=None):
    """orva_author on a fresh copy of profile; its JSON answer."""
    sys.path.insert(0, os.path.join(REPO, "tests", "harness"))
    import devicestate
    devicestate.use_build(BUILD)
    state = os.path.join(work, "state")
    devicestate.make_state(profile, state)
    done = subprocess.run([os.path.join(BUILD, "tools", "orva_author")] + words, input=data, capture_output=True,
                          env=dict(os.environ, ORVA_DEVICE=state, ORVA_PROFILE=profile), timeout=60)
    return json.loads(done.stdout)


def utf16(text):
    return b"\xff\xfe" + text.encode("utf-16-le")


class FileForms(unittest.TestCase):
    """Edits keep every byte but the edited ones, whatever form the file has:
    UTF-16 with a byte-order mark, LF line ends, Windows-1252, attributes in
    another order, a number written in hexadecimal."""

    def edit(self, profile, work, panel, page, edit):
        model = author(profile, work, ["design-model", panel, page])
        files = model["files"]
        versions = {f["path"]: f["version"] for f in [files["layout"], files["registry"]] + files["definitions"]}
        request = {"panel": panel, "page": page, "versions": versions, "edit": edit}
        return author(profile, work, ["design-edit"], json.dumps(request).encode())

    def test_forms(self):
        reg = read(SAMPLE, "registry.reg").decode("utf-8")
        layout = read(SAMPLE, LAYOUT)
        weather = read(SAMPLE, WEATHER)
        lf_layout = layout.replace(b"\r\n", b"\n").replace(b'"WeatherKeys" Left="240" Top="20"',
                                                             b'"WeatherKeys" Top="20" Left="0xF0"')
        latin = b"; Wetterger\xe4t, Windows-1252\n" + weather.replace(b"\r\n", b"\n")
        cases = [  # (what, file, its bytes, panel, page, edit, expected bytes or None when refused)
            ("UTF-16 registry: one value", "registry.reg", utf16(reg), "Weather", "Page1",
             {"kind": "image", "id": "WeatherNow", "value": "null.png"},
             utf16(reg.replace('"WeatherNow"="\\\\Program Files\\\\Orvalink\\\\sun.png"', '"WeatherNow"="null.png"', 1))),
            ("UTF-16 registry: a new value", "registry.reg", utf16(reg), "Weather", "Page2",
             {"kind": "image", "id": "WeatherKeys", "value": "\\k.png"},
             utf16(reg.replace('"WeatherNow"="\\\\Program Files\\\\Orvalink\\\\rain.png"',
                               '"WeatherNow"="\\\\Program Files\\\\Orvalink\\\\rain.png"\r\n"WeatherKeys"="\\\\k.png"', 1))),
            ("LF layout, Top before Left, Left in hex kept", LAYOUT, lf_layout, "Weather", "Page1",
             {"kind": "rect", "id": "WeatherKeys", "screen": [240, 355, 360, 445]},
             lf_layout.replace(b'"WeatherKeys" Top="20" Left="0xF0"', b'"WeatherKeys" Top="25" Left="0xF0"')),
            ("LF layout: a new Image takes LF", LAYOUT, lf_layout, "Notes", "Page1",
             {"kind": "add", "id": "NotesMore", "screen": [10, 500, 60, 520]},
             lf_layout.replace(b'Source="list.png" />', b'Source="list.png" />\n      <Image ID="NotesMore" Left="10" '
                                                         b'Top="170" Width="50" Height="20" />')),
            ("layout: delete takes the element's line", LAYOUT, layout, "Notes", "Page1",
             {"kind": "delete", "id": "NotesNew"},
             re.sub(rb'\r\n *<Image ID="NotesNew"[^>]*/>', b"", layout)),
            ("Windows-1252 definitions", WEATHER, latin, "Weather", "Page1",
             {"kind": "grid", "id": "WeatherKeys", "key": "dim", "value": "2x2"}, latin.replace(b"dim=2x3", b"dim=2x2")),
            ("Windows-1252 refuses what it cannot hold", WEATHER, latin, "Weather", "Page1",
             {"kind": "grid", "id": "WeatherKeys", "key": "A", "value": "\u20ac.exe"}, None),
            ("a value the reader would trim is refused", WEATHER, weather, "Weather", "Page1",
             {"kind": "action", "id": "WeatherNow", "value": "x.exe  "}, None),
            ("an entry for cells another entry lists goes before it, so that it takes them", WEATHER, weather,
             "Weather", "Page1", {"kind": "grid", "id": "WeatherKeys", "key": "DE", "value": "x.exe"},
             weather.replace(b"DEF=", b"DE=x.exe\r\nDEF=")),
            ("an entry that is there is replaced in place", WEATHER, weather, "Weather", "Page1",
             {"kind": "grid", "id": "WeatherKeys", "key": "DEF", "value": "x.exe"},
             weather.replace(b"DEF=#GOTO Page1 Notes", b"DEF=x.exe")),
            ("an action for a page without one: a new line in the section", WEATHER, weather, "Weather", "Page2",
             {"kind": "action", "id": "WeatherKeys", "value": "#GOTO Page3"},
             weather.replace(b"default=#GOTO Page1", b"default=#GOTO Page1\r\nWeatherKeys=#GOTO Page3")),
        ]
        settings = "fs/Program Files/Orvalink/Orvalink.ini"
        offset = read(SAMPLE, settings).replace(b"480x800=0", b"480x800=10")
        keys = '"WeatherKeys"="\\\\Program Files\\\\Orvalink\\\\keys.png"'
        now = '"WeatherNow"="\\\\Program Files\\\\Orvalink\\\\sun.png"'
        cases += [
            ("an offset of 10 is taken off the top", LAYOUT, layout, "Weather", "Page1",
             {"kind": "rect", "id": "WeatherKeys", "screen": [240, 365, 360, 455]},
             layout.replace(b'"WeatherKeys" Left="240" Top="20"', b'"WeatherKeys" Left="240" Top="25"'), {settings: offset}),
            ("a new page: Pages, and a key with this page's image values", "registry.reg", reg.encode(), "Weather", "Page1",
             {"kind": "page", "name": "Page4"},
             reg.replace('"Pages"="Page1;Page2;Page3"', '"Pages"="Page1;Page2;Page3;Page4"').encode() +
             f"\r\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\CHome\\Weather\\Page4]\r\n{keys}\r\n{now}\r\n".encode()),
        ]
        for what, name, original, panel, page, edit, expected, *extra in cases:
            with self.subTest(what):
                work = tempfile.mkdtemp(prefix="orva-designer-")
                try:
                    profile = os.path.join(work, "profile")
                    shutil.copytree(SAMPLE, profile)
                    for other, data in (extra[0] if extra else {}).items():
                        with open(os.path.join(profile, other), "wb") as handle:
                            handle.write(data)
                    with open(os.path.join(profile, name), "wb") as handle:
                        handle.write(original)
                    answer = self.edit(profile, work, panel, page, edit)
                    self.assertEqual(answer["ok"], expected is not None, answer)
                    self.assertEqual(read(profile, name), original if expected is None else expected)
                finally:
                    shutil.rmtree(work, ignore_errors=True)


class KillMidSave(unittest.TestCase):
    """orva_author killed while it saves leaves the old file or the new one:
    killed once its temporary file is there (mid-write), and at moments
    spread over a whole edit."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="orva-designer-")
        self.profile = os.path.join(self.work, "profile")
        shutil.copytree(SAMPLE, self.profile)
        # A large comment (under the layout's 4 MiB) makes a save long enough to be cut.
        with open(os.path.join(self.profile, LAYOUT), "ab") as handle:
            handle.write(b"<!--" + b"x" * (3 << 20) + b"-->\r\n")

    def tearDown(self):
        shutil.rmtree(self.work, ignore_errors=True)

    def start_edit(self):
        """Starts an edit moving WeatherNow one pixel right; the process and the bytes it must write."""
        old = read(self.profile, LAYOUT)
        model = author(self.profile, self.work, ["design-model", "Weather", "Page1"])
        left = next(h for h in model["hotspots"] if h["id"] == "WeatherNow")["screen"][0]
        edit = {"panel": "Weather", "page": "Page1", "versions": {LAYOUT: model["files"]["layout"]["version"]},
                "edit": {"kind": "rect", "id": "WeatherNow", "screen": [left + 1, 330, left + 241, 470]}}
        new = replaced(old, f'"WeatherNow" Left="{left}"'.encode(), f'"WeatherNow" Left="{left + 1}"'.encode())
        env = dict(os.environ, ORVA_DEVICE=os.path.join(self.work, "state"), ORVA_PROFILE=self.profile)
        process = subprocess.Popen([os.path.join(BUILD, "tools", "orva_author"), "design-edit"], env=env,
                                   stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
        process.stdin.write(json.dumps(edit).encode())
        process.stdin.close()
        return process, old, new

    def test_killed_mid_write(self):
        process, old, _ = self.start_edit()
        temporary = os.path.join(self.profile, LAYOUT) + f".tmp.{process.pid}"
        deadline = time.time() + 60
        while not os.path.exists(temporary) and process.poll() is None and time.time() < deadline:
            pass
        process.kill()
        process.wait()
        self.assertTrue(os.path.exists(temporary), "the save was not caught while it wrote")
        self.assertEqual(read(self.profile, LAYOUT), old)
        # The leftover is no part of the profile's copy, and the next edit saves.
        process, _, new = self.start_edit()
        self.assertEqual(process.wait(60), 0)
        self.assertEqual(read(self.profile, LAYOUT), new)

    def test_killed_at_any_moment(self):
        process, _, _ = self.start_edit()
        began = time.time()
        process.wait(60)
        duration = time.time() - began
        for attempt in range(8):
            process, old, new = self.start_edit()
            time.sleep(random.uniform(0, duration))
            process.kill()
            process.wait()
            self.assertIn(read(self.profile, LAYOUT), (old, new), f"attempt {attempt}: a mix of old and new")


def main():
    global BUILD
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=BUILD)
    args, rest = parser.parse_known_args()
    BUILD = os.path.abspath(args.build)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
